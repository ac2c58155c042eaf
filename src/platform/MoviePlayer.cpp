#include "MoviePlayer.h"

#include <QApplication>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWindow>

#include "MediaRedirects.h"
#include "MediaTrust.h"
#include "SystemLog.h"
#include "VideoFrameView.h"

namespace {
int gNoFrameMs = 1500;
int gFrozenMs = 5000;
constexpr int kMaxRestarts = 3;
int gWatchPeriodMs = 250;
} // namespace

namespace {
constexpr int kKeepAtMost = 2;

// The hidden parent of the players kept for reuse; it ends with the application.
QWidget *shelf()
{
    static QPointer<QWidget> widget;
    if (!widget && QCoreApplication::instance()) {
        widget = new QWidget;
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, widget, [] { delete widget.data(); });
    }
    return widget;
}

QList<QPointer<MoviePlayer>> &kept()
{
    static QList<QPointer<MoviePlayer>> players;
    return players;
}
} // namespace

MoviePlayer *MoviePlayer::take(QWidget *parent)
{
    while (!kept().isEmpty()) {
        QPointer<MoviePlayer> player = kept().takeLast();
        if (!player)
            continue;
        player->setParent(parent);
        player->setGeometry(0, 0, 80, 80);
        QTimer::singleShot(0, player, [p = player.data()] { emit p->Open(); });
        return player;
    }
    return new MoviePlayer(parent);
}

void MoviePlayer::park(MoviePlayer *player)
{
    if (!player)
        return;
    player->hide();
    if (QWidget *home = shelf())
        player->setParent(home);
}

void MoviePlayer::giveBack(MoviePlayer *player)
{
    if (!player)
        return;
    // Nothing more reaches the owner that gave it back.
    QObject::disconnect(player, &MoviePlayer::Open, nullptr, nullptr);
    QObject::disconnect(player, &MoviePlayer::Play, nullptr, nullptr);
    QObject::disconnect(player, &MoviePlayer::Stop, nullptr, nullptr);
    player->stop();
    player->setMovie(QUrl());
    player->setVolume(255);
    player->setOption(QStringLiteral("stretchToFit"), false);
    player->setOption(QStringLiteral("enableContextMenu"), true);
    player->hide();
    player->watchWindow(nullptr);
    QWidget *home = shelf();
    if (!home || kept().size() >= kKeepAtMost || player->mVideoLost) {
        player->setParent(nullptr);
        player->deleteLater();
        return;
    }
    player->setParent(home);
    kept().append(player);
}

int MoviePlayer::keptCount()
{
    int n = 0;
    for (const QPointer<MoviePlayer> &p : kept())
        n += p ? 1 : 0;
    return n;
}

namespace {
// The name of the OpenGL renderer a context gets here; empty when none can be made.
QString openGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}
} // namespace

MoviePlayer::VideoPath MoviePlayer::chooseVideoPath(const QString &forced, const QString &renderer)
{
    if (forced == QLatin1String("widget"))
        return VideoPath::Widget;
    if (forced == QLatin1String("sink") || renderer.trimmed().isEmpty())
        return VideoPath::Sink;
    // Renderers that draw on the CPU ("GDI Generic" is the one Windows' own
    // OpenGL reports without a driver).
    static const char *const software[] = {"llvmpipe", "softpipe", "swiftshader", "microsoft basic render", "gdi generic"};
    for (const char *name : software) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return VideoPath::Sink;
    }
    return VideoPath::Widget;
}

MoviePlayer::VideoPath MoviePlayer::videoPath()
{
    static const VideoPath path = [] {
        const QString forced = qEnvironmentVariable("KESTROVATV_VIDEO_PATH").trimmed().toLower();
        if (forced == QLatin1String("widget") || forced == QLatin1String("sink"))
            return chooseVideoPath(forced, QString());
        return chooseVideoPath(QString(), openGlRenderer());
    }();
    return path;
}

void MoviePlayer::setStallTimingsForTests(int noFrameMs, int frozenMs, int watchPeriodMs)
{
    gNoFrameMs = noFrameMs;
    gFrozenMs = frozenMs;
    gWatchPeriodMs = watchPeriodMs;
}

MoviePlayer::MoviePlayer(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    if (videoPath() == VideoPath::Widget) {
        mVideo = new QVideoWidget(this);
        mVideo->setAspectRatioMode(Qt::KeepAspectRatio);
        mPicture = mVideo;
        mSink = mVideo->videoSink();
    } else {
        mView = new VideoFrameView(this);
        mPicture = mView;
        mSink = mView->videoSink();
    }
    mPicture->setGeometry(rect());
    mPicture->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Before the backend opens its first stream.
    MediaTrust::apply();
    MediaRedirects::refuse();
    mAudio = new QAudioOutput(this);
    mPlayer = new QMediaPlayer(this);
    mPlayer->setAudioOutput(mAudio);
    if (mVideo)
        mPlayer->setVideoOutput(mVideo);
    else
        mPlayer->setVideoSink(mSink);
    mPlayer->setLoops(1);
    setVolume(mVolume);

    connect(mSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (frame.isValid())
            onFrame();
    });
    connect(mPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) { onMediaStatus(int(s)); });
    connect(mPlayer, &QMediaPlayer::hasVideoChanged, this, &MoviePlayer::noteLoaded);
    connect(mPlayer, &QMediaPlayer::hasAudioChanged, this, &MoviePlayer::noteLoaded);
    connect(mPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error e, const QString &text) { onError(int(e), text); });

    connect(&mWatch, &QTimer::timeout, this, &MoviePlayer::watch);

    // The control's Open event follows its creation, once its owner is wired up.
    QTimer::singleShot(0, this, [this] { emit Open(); });
}

MoviePlayer::~MoviePlayer()
{
    // Nothing is reported from a player that is going away.
    mWatch.stop();
    disconnect(mPlayer, nullptr, this, nullptr);
    disconnect(mSink, nullptr, this, nullptr);
    mPlayer->stop();
    // The pipeline goes first, while the outputs it renders to still exist.
    delete mPlayer;
    mPlayer = nullptr;
}

void MoviePlayer::watchWindow(QWindow *window)
{
    if (window == mShownIn)
        return;
    if (mShownIn)
        mShownIn->removeEventFilter(this);
    mShownIn = window;
    if (window)
        window->installEventFilter(this);
}

void MoviePlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow(window()->windowHandle());
}

bool MoviePlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mShownIn && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        mVideoLost = true;
    return QWidget::eventFilter(watched, event);
}

void MoviePlayer::setMovie(const QUrl &url)
{
    if (mRunning)
        stop();
    mUrl = url;
    mPlayer->setSource(url);
    if (mView)
        mView->clear(); // nothing of the movie before
}

void MoviePlayer::setVolume(int volume)
{
    mVolume = qBound(0, volume, 255);
    mAudio->setVolume(outputVolume());
}

float MoviePlayer::outputVolume() const { return float(mVolume) / 255.0f; }

void MoviePlayer::play()
{
    if (mUrl.isEmpty())
        return;
    mRunning = true;
    mPlayReported = false;
    mRestarts = 0;
    mLastPosition = -1;
    mLoaded = false;
    mPlayer->play();
    noteLoaded();
    mWatch.start(gWatchPeriodMs);
}

void MoviePlayer::stop()
{
    mPlayer->stop();
    finish();
}

bool MoviePlayer::setOption(const QString &name, bool value)
{
    if (name == QLatin1String("stretchToFit")) {
        mStretch = value;
        if (mVideo)
            mVideo->setAspectRatioMode(value ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
        else
            mView->setStretch(value);
        return true;
    }
    if (name == QLatin1String("enableContextMenu")) {
        mContextMenu = value;
        Qt::ContextMenuPolicy policy = value ? Qt::DefaultContextMenu : Qt::NoContextMenu;
        setContextMenuPolicy(policy);
        mPicture->setContextMenuPolicy(policy);
        return true;
    }
    return false;
}

bool MoviePlayer::option(const QString &name) const
{
    if (name == QLatin1String("stretchToFit"))
        return mStretch;
    if (name == QLatin1String("enableContextMenu"))
        return mContextMenu;
    return false;
}

void MoviePlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    mPicture->setGeometry(rect());
}

void MoviePlayer::onFrame()
{
    ++mFrames;
    if (mRunning && !mPlayReported)
        reportPlay();
}

void MoviePlayer::reportPlay()
{
    if (!mLoaded) { // what plays has loaded
        mLoaded = true;
        startStallClocks();
    }
    mPlayReported = true;
    emit Play();
}

bool MoviePlayer::backendReportsLoaded() const
{
    const QMediaPlayer::MediaStatus status = mPlayer->mediaStatus();
    return mPlayer->hasVideo() || mPlayer->hasAudio() || status == QMediaPlayer::LoadedMedia ||
           status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::BufferedMedia;
}

// The stall guard's clocks start when the movie has loaded.
void MoviePlayer::noteLoaded()
{
    if (!mRunning || mLoaded || !backendReportsLoaded())
        return;
    mLoaded = true;
    startStallClocks();
}

void MoviePlayer::startStallClocks()
{
    mSinceLoaded.start();
    mSinceMove.start();
    mLastPosition = mPlayer->position();
}

void MoviePlayer::onMediaStatus(int status)
{
    if (!mRunning)
        return;
    noteLoaded();
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
        if (status == QMediaPlayer::EndOfMedia && !mPlayReported) {
            // A sound shorter than one look of the watch still played.
            if (mPlayer->position() > 0 && !mPlayer->hasVideo()) {
                reportPlay();
                if (!mRunning)
                    return;
            } else if (mPlayer->hasVideo() && mRestarts < kMaxRestarts) {
                // A movie with picture ran to its end and showed none of it.
                restart();
                return;
            }
        }
        mPlayer->stop();
        finish();
    }
}

void MoviePlayer::onError(int error, const QString &text)
{
    if (error == QMediaPlayer::NoError)
        return;
    QString message = text.trimmed();
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    SystemLog::writeError(message.isEmpty() ? QStringLiteral("The movie could not be played") : message, error);
    if (!mRunning)
        return;
    // A movie that loaded with its picture and fails before showing any of
    // it is started again, as a stalled start is (a few times at most).
    if (mLoaded && !mPlayReported && mPlayer->hasVideo() && mRestarts < kMaxRestarts) {
        restart();
        return;
    }
    mPlayer->stop();
    finish();
}

void MoviePlayer::restart()
{
    ++mRestarts;
    mPlayer->stop();
    mPlayer->play();
    mLoaded = false;
    mLastPosition = -1;
    noteLoaded();
}

// Runs while a movie should be playing: restarts a loaded start that shows
// nothing, reports a loaded movie that stopped moving.
void MoviePlayer::watch()
{
    if (!mRunning) {
        mWatch.stop();
        return;
    }
    noteLoaded();
    qint64 position = mPlayer->position();
    if (position != mLastPosition) {
        mLastPosition = position;
        mSinceMove.start();
    }
    if (!mPlayReported && position > 0 && !mPlayer->hasVideo()) {
        // A movie without picture: moving sound is playing.
        reportPlay();
        if (!mRunning)
            return;
    }
    // The whole movie has been presented. The backend's own end report can
    // trail by a second or two while the sound output drains; the movie is
    // over either way.
    const qint64 duration = mPlayer->duration();
    if (mPlayReported && duration > 0 && position >= duration) {
        mPlayer->stop();
        finish();
        return;
    }
    // Still opening: nothing is stuck yet.
    if (!mLoaded)
        return;

    // A loaded start that has shown nothing is stuck: a movie with picture
    // whose frames do not come (its position may move all the same), or one
    // that has not moved at all.
    if (!mPlayReported && (position <= 0 || mPlayer->hasVideo()) && mSinceLoaded.elapsed() >= gNoFrameMs &&
        mRestarts < kMaxRestarts) {
        restart();
        return;
    }
    if (mSinceMove.elapsed() >= gFrozenMs) {
        mPlayer->stop();
        finish();
    }
}

void MoviePlayer::finish()
{
    mWatch.stop();
    if (!mRunning)
        return;
    mRunning = false;
    emit Stop();
}
