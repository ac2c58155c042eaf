#include "YouTubeContainer.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QWebEnginePage>
#include <cmath>
#include <exception>

#include "base/MainMenuBar.h"
#include "base/Val.h"
#include "platform/Clock.h"
#include "platform/HtmlViewer.h"
#include "platform/ModeTimer.h"
#include "platform/PointerInput.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

YouTubeContainer::YouTubeContainer(QWidget *parent) : PlayerContainer(parent) { CreateControls(); }

YouTubeContainer::~YouTubeContainer() = default;

void YouTubeContainer::CreateControls()
{
    mViewer = new HtmlViewer(this);
    mViewer->setObjectName(QStringLiteral("HTMLViewer1"));
    mViewer->setGeometry(0, 0, 80, 80);
    AddMenuHandlers();
    mLoadTimer = new ModeTimer(this, 2000, ModeTimer::Off);
    mStatusCheckTimer = new ModeTimer(this, 100, ModeTimer::Off);
    mClickTimer = new ModeTimer(this, 100, ModeTimer::Off);
    mRepositionTimer = new ModeTimer(this, 500, ModeTimer::Off);

    connect(mViewer, &HtmlViewer::TitleChanged, this, &YouTubeContainer::HTMLViewer1_TitleChanged);
    connect(mViewer, &HtmlViewer::DocumentBegin, this, &YouTubeContainer::HTMLViewer1_DocumentBegin);
    // A page whose renderer has gone plays no more, whatever its last title
    // said: the segment ends as for a page that does not play.
    connect(mViewer, &HtmlViewer::RendererEnded, this, [this] { YouTubeStatus.clear(); });
    connect(mLoadTimer, &ModeTimer::action, this, &YouTubeContainer::LoadTimer_Action);
    connect(mStatusCheckTimer, &ModeTimer::action, this, &YouTubeContainer::StatusCheckTimer_Action);
    connect(mClickTimer, &ModeTimer::action, this, &YouTubeContainer::ClickTimer_Action);
    connect(mRepositionTimer, &ModeTimer::action, this, &YouTubeContainer::RepositionTimer_Action);
}

// The viewer's own editing commands answer the Edit menu while it has the
// keyboard; the bindings end with the viewer.
void YouTubeContainer::AddMenuHandlers()
{
    MainMenuBar *bar = MainMenuBar::instance();
    for (const QString &name : HtmlViewer::menuCommands()) {
        QAction *item = bar->item(name);
        if (!item)
            continue;
        HtmlViewer *viewer = mViewer;
        connect(item, &QAction::triggered, viewer, [viewer, name] {
            if (viewer->hasFocusWithin())
                viewer->MenuCommand(name);
        });
    }
}

QString YouTubeContainer::blankPage()
{
    return QStringLiteral("<html><head><title>READY</title></head><body bgcolor='black'></body></html>");
}

QUrl YouTubeContainer::playerPageUrl() const
{
    // The id is one path segment whatever it holds: letters, digits, "-", "_"
    // and "." stay as they are, everything else is percent-encoded. "." and
    // ".." stay dot segments even as %2E (URLs treat both alike): no page.
    if (VideoID == QLatin1String(".") || VideoID == QLatin1String(".."))
        return QUrl();
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(VideoID, QByteArray(), QByteArrayLiteral("~")));
    QString address = QStringLiteral("https://") + Settings::serviceHost() + QStringLiteral("/youtube/") + id +
                      QLatin1Char('/') + QString::number(Volume);
    if (IsPreview)
        address += QStringLiteral("?controls=1");
    return QUrl(address, QUrl::StrictMode);
}

YouTubeContainer::ClickPoints YouTubeContainer::syntheticClickPoints(double width, double height, double scaleFactor)
{
    ClickPoints points;
    points.click = QPoint(int(std::trunc(scaleFactor * width - 2.0)), int(std::trunc(scaleFactor * height - 2.0)));
    points.park = QPoint(int(std::trunc(scaleFactor * width)), int(std::trunc(scaleFactor * height)));
    return points;
}

void YouTubeContainer::click(qint64 x, qint64 y, bool press)
{
    if (IsPreview)
        return;
    if (press)
        PointerInput::click(x, y);
    else
        PointerInput::moveTo(x, y);
}

void YouTubeContainer::Event_Open()
{
    StartTime = Clock::now();
    mViewer->setGeometry(0, 0, width(), height());
    HTMLViewer1_Open();
}

void YouTubeContainer::HTMLViewer1_Open()
{
    // Full screen nobody is there to start the video, and the page plays
    // with sound only after a gesture. The synthetic click comes 100 ms after
    // the player page begins to load, before its document has replaced the
    // blank page, so it cannot be that gesture: in the backdrop the page may
    // play without one. A preview waits for the person at the screen.
    if (!IsPreview)
        mViewer->setPlaybackRequiresUserGesture(false);
    // The page text is handed over with the load: the base file only gives
    // the page its address and goes at once, however the container ends.
    QTemporaryFile base;
    if (!base.open())
        SystemLog::writeError(QStringLiteral("Could not create the player's blank page file"), 1);
    mBlankBase = QUrl::fromLocalFile(base.fileName());
    mViewer->LoadPage(blankPage(), mBlankBase);
}

void YouTubeContainer::resizeEvent(QResizeEvent *event)
{
    PlayerContainer::resizeEvent(event);
    mViewer->setGeometry(0, 0, event->size().width(), event->size().height());
}

void YouTubeContainer::HTMLViewer1_TitleChanged(const QString &title) { YouTubeStatus = title; }

void YouTubeContainer::HTMLViewer1_DocumentBegin() { mClickTimer->setMode(ModeTimer::Single); }

void YouTubeContainer::RepositionTimer_Action()
{
    if (isClosed())
        return;
    if (!IsPreview) {
        if (QScreen *screen0 = QGuiApplication::primaryScreen())
            setGeometry(screen0->geometry());
    }
    mLoadTimer->setMode(ModeTimer::Single);
}

void YouTubeContainer::LoadTimer_Action()
{
    if (isClosed())
        return;
    const QUrl page = playerPageUrl();
    if (page.isEmpty()) {
        // The blank page stays; the segment ends as for a page that never plays.
        SystemLog::write(SystemLog::Level::Warning,
                         QStringLiteral("The YouTube id \"%1\" names no player page; none is loaded").arg(VideoID));
    } else {
        mViewer->LoadURL(page);
        mClickTimer->setMode(ModeTimer::Single);
    }
    mStatusCheckTimer->setMode(ModeTimer::Multiple);
}

void YouTubeContainer::ClickTimer_Action()
{
    if (IsPreview || isClosed())
        return;
    // Screen 0 is read anew for each use.
    const ClickPoints press = syntheticClickPoints(PointerInput::screen0Width(), PointerInput::screen0Height(),
                                                   PointerInput::screen0ScaleFactor());
    click(press.click.x(), press.click.y(), true);
    const ClickPoints park = syntheticClickPoints(PointerInput::screen0Width(), PointerInput::screen0Height(),
                                                  PointerInput::screen0ScaleFactor());
    click(park.park.x(), park.park.y(), false);
}

void YouTubeContainer::StatusCheckTimer_Action()
{
    if (isClosed())
        return;
    try {
        statusCheck();
    } catch (const std::exception &error) {
        SystemLog::writeError(QString::fromLocal8Bit(error.what()), 1);
    }
}

void YouTubeContainer::statusCheck()
{
    if (IsPreview) {
        // Never ends by itself; a number is the volume the page was set to.
        if (IsNumeric(YouTubeStatus))
            emit previewVolume(YouTubeStatus);
        return;
    }
    if (YouTubeStatus == QLatin1String("PLAYING"))
        return;
    if (!(Clock::now() > StartTime + 10.0))
        return;
    mStatusCheckTimer->setMode(ModeTimer::Off);
    emit segmentEnded(true);
}

// A dialog of the web view runs an event loop of its own (the viewer cancels
// it at once); deleting the viewer inside that loop would delete the dialog
// under it. The container, out of every parent that could take it along,
// waits until the loop has ended.
void YouTubeContainer::deleteWhenIdle()
{
    if (!mViewer->hasOpenDialog()) {
        deleteLater();
        return;
    }
    setParent(nullptr);
    connect(mViewer, &HtmlViewer::dialogsGone, this, &QObject::deleteLater, Qt::SingleShotConnection);
}

void YouTubeContainer::Event_Closing()
{
    mRepositionTimer->setMode(ModeTimer::Off);
    mLoadTimer->setMode(ModeTimer::Off);
    mClickTimer->setMode(ModeTimer::Off);
    mStatusCheckTimer->setMode(ModeTimer::Off);
    mViewer->page()->setAudioMuted(true);
    if (IsPreview)
        return;
    // The backdrop hid the pointer for the whole program: it shows again. The
    // container has no menu bar of its own to bring back.
    setCursor(Qt::ArrowCursor);
    const QCursor *hidden = QGuiApplication::overrideCursor();
    if (hidden && hidden->shape() == Qt::BlankCursor)
        QGuiApplication::restoreOverrideCursor();
}
