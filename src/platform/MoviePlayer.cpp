#include "MoviePlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "SystemLog.h"

namespace {
int gNoFrameMs = 1500;
int gFrozenMs = 5000;
constexpr int kMaxRestarts = 3;
int gWatchPeriodMs = 250;
} // namespace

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

    mVideo = new QVideoWidget(this);
    mVideo->setGeometry(rect());
    mVideo->setAspectRatioMode(Qt::KeepAspectRatio);
    mVideo->setAttribute(Qt::WA_TransparentForMouseEvents);

    mAudio = new QAudioOutput(this);
    mPlayer = new QMediaPlayer(this);
    mPlayer->setAudioOutput(mAudio);
    mPlayer->setVideoOutput(mVideo);
    mPlayer->setLoops(1);
    setVolume(mVolume);

    connect(mVideo->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (frame.isValid())
            onFrame();
    });
    connect(mPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) { onMediaStatus(int(s)); });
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
    disconnect(mVideo->videoSink(), nullptr, this, nullptr);
    mPlayer->stop();
    // The pipeline goes first, while the outputs it renders to still exist.
    delete mPlayer;
    mPlayer = nullptr;
}

void MoviePlayer::setMovie(const QUrl &url)
{
    if (mRunning)
        stop();
    mUrl = url;
    mPlayer->setSource(url);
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
    mSinceStart.start();
    mSinceMove.start();
    mPlayer->play();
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
        mVideo->setAspectRatioMode(value ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
        return true;
    }
    if (name == QLatin1String("enableContextMenu")) {
        mContextMenu = value;
        Qt::ContextMenuPolicy policy = value ? Qt::DefaultContextMenu : Qt::NoContextMenu;
        setContextMenuPolicy(policy);
        mVideo->setContextMenuPolicy(policy);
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
    mVideo->setGeometry(rect());
}

void MoviePlayer::onFrame()
{
    ++mFrames;
    if (mRunning && !mPlayReported) {
        mPlayReported = true;
        emit Play();
    }
}

void MoviePlayer::onMediaStatus(int status)
{
    if (!mRunning)
        return;
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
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
    if (mRunning) {
        mPlayer->stop();
        finish();
    }
}

// Runs while a movie should be playing: restarts a start that shows nothing,
// reports a movie that stopped moving.
void MoviePlayer::watch()
{
    if (!mRunning) {
        mWatch.stop();
        return;
    }
    qint64 position = mPlayer->position();
    if (position != mLastPosition) {
        if (mLastPosition >= 0 && !mPlayReported && !mPlayer->hasVideo()) {
            // A movie without picture: moving sound is playing.
            mPlayReported = true;
            emit Play();
            if (!mRunning)
                return;
        }
        mLastPosition = position;
        mSinceMove.start();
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

    if (!mPlayReported && mSinceStart.elapsed() >= gNoFrameMs && mRestarts < kMaxRestarts) {
        ++mRestarts;
        mPlayer->stop();
        mPlayer->play();
        mSinceStart.start();
        mSinceMove.start();
        mLastPosition = -1;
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
