#include "BackdropWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cmath>

#include "platform/Clock.h"
#include "platform/KeyState.h"
#include "platform/ModeTimer.h"
#include "platform/Shared.h"
#include "base/Val.h"

namespace {
QSize screen0Size()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}

// Width, then height, of screen 0.
void sizeTo(QWidget *container, const QSize &size)
{
    container->resize(size.width(), container->height());
    container->resize(size.width(), size.height());
}
} // namespace

BackdropWindow::BackdropWindow(const SegmentSource *playlist, QPoint openerPosition)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), mPlaylist(playlist),
      mPlaylistAlive(dynamic_cast<const QObject *>(playlist)), mOpenerPosition(openerPosition)
{
    mPlaylistIsObject = mPlaylistAlive != nullptr;
    // Window settings.
    setWindowTitle(QStringLiteral("Kestrova"));
    resize(100, 100);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    // Controls.
    mNextSegmentTimer = new ModeTimer(this, 30, ModeTimer::Off);
    mKeyDownTimer = new ModeTimer(this, 30, ModeTimer::Multiple);
    connect(mNextSegmentTimer, &ModeTimer::action, this, &BackdropWindow::NextSegmentTimer_Action);
    connect(mKeyDownTimer, &ModeTimer::action, this, &BackdropWindow::KeyDownTimer_Action);
    KeyState::startTracking();

    Event_Open();
}

BackdropWindow::~BackdropWindow()
{
    if (mPointerHidden)
        QGuiApplication::restoreOverrideCursor();
}

void BackdropWindow::Event_Open()
{
    const QPoint origin = mOpenerPosition + QPoint(20, 20);
    move(origin);
    // Full screen on the screen that holds the window: the main window's.
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (screen)
        setScreen(screen);
    else
        screen = QGuiApplication::primaryScreen();
    // Without a window manager that honours the full-screen state (a kiosk
    // session) the window would stay small: cover the screen in any case.
    if (screen)
        setGeometry(screen->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
    setCursor(Qt::BlankCursor);
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    mPointerHidden = true;
    mNextSegmentTimer->setMode(ModeTimer::Single);
}

void BackdropWindow::NextSegmentTimer_Action()
{
    if (mClosed)
        return;
    // A playlist that is an object and has gone reads as empty.
    const SegmentSource *list = mPlaylist && (mPlaylistAlive || !mPlaylistIsObject) ? mPlaylist : nullptr;
    const qint64 count = list ? list->ListCount() : 0;

    // 1. Position. The list is read live and may have shrunk or been
    // replaced since the last step: a position at or past its end wraps to
    // the first row, and an empty list ends playback.
    if (count <= 0) {
        close();
        return;
    }
    if (CurrentSegment == -1 || CurrentSegment >= list->LastRowIndex())
        CurrentSegment = 0;
    else
        CurrentSegment += 1;

    const int row = int(CurrentSegment);
    // 2. Kind, compared for exact equality.
    const std::optional<SegmentKind> kind = kindOf(list->Cell(row, SegmentColumn::Kind));
    if (!kind)
        return; // no container: black, waiting on this row for a skip or Escape
    const QString source = list->Cell(row, SegmentColumn::Source);
    const qint64 volume = ValInt(list->Cell(row, SegmentColumn::Volume));
    const QSize screen0 = screen0Size();

    // 3. The container of the kind, filled and started in the order its
    // contract gives; embedded wholly outside the visible area, up and left.
    if (*kind == SegmentKind::OwnFile) {
        auto *container = hold(FilePlayer, new FileContainer);
        container->MovieStatus = 0;
        container->EmbedWithin(this, -screen0.width(), -screen0.height(), -1, -1);
        sizeTo(container, screen0);
        container->FilePath = source;
        container->Volume = volume;
        container->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    } else if (*kind == SegmentKind::Education || *kind == SegmentKind::Service) {
        auto *container = hold(ZEKUPlayer, new ZEKUContainer);
        container->MovieStatus = 0;
        if (*kind == SegmentKind::Service)
            container->Marketing = true;
        if (*kind == SegmentKind::Education) {
            sizeTo(container, screen0);
            container->VideoID = source;
            container->Volume = volume;
            container->EmbedWithin(this, -screen0.width(), -screen0.height(), -1, -1);
        } else {
            container->EmbedWithin(this, -screen0.width(), -screen0.height(), -1, -1);
            sizeTo(container, screen0);
            container->VideoID = source;
            container->Volume = volume;
        }
        container->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    } else {
        auto *container = hold(YouTubePlayer, new YouTubeContainer);
        container->EmbedWithin(this, -screen0.width(), -screen0.height(), -1, -1);
        sizeTo(container, screen0);
        container->VideoID = source;
        container->Volume = volume;
        container->RepositionTimer()->setMode(ModeTimer::Single);
    }
}

template <class C>
C *BackdropWindow::hold(QPointer<C> &holder, C *container)
{
    holder = container;
    connect(container, &PlayerContainer::segmentEnded, this, [this, &holder](bool clearHolder) {
        if (holder)
            holder->Close();
        if (clearHolder)
            holder = nullptr;
        mNextSegmentTimer->setMode(ModeTimer::Single);
    });
    return container;
}

void BackdropWindow::KeyDownTimer_Action()
{
    if (mClosed)
        return;
    if (KeyState::AsyncKeyDown(KeyState::Escape)) {
        close();
        return;
    }
    if (KeyState::AsyncKeyDown(KeyState::RightArrow) && mNextSegmentTimer->mode() == ModeTimer::Off &&
        Clock::now() > double(LastSkipCommand) + 1.0)
        skip();
}

void BackdropWindow::skip()
{
    if (ZEKUPlayer) {
        ZEKUPlayer->Close();
        ZEKUPlayer = nullptr;
    }
    if (FilePlayer) {
        FilePlayer->Close();
        FilePlayer = nullptr;
    }
    if (YouTubePlayer) {
        YouTubePlayer->Close();
        YouTubePlayer = nullptr;
    }
    mNextSegmentTimer->setMode(ModeTimer::Single);
    LastSkipCommand = qint64(std::trunc(Clock::now()));
}

void BackdropWindow::closeEvent(QCloseEvent *event)
{
    if (!mClosed)
        Event_Close();
    QWidget::closeEvent(event);
}

void BackdropWindow::Event_Close()
{
    mClosed = true;
    mNextSegmentTimer->setMode(ModeTimer::Off);
    mKeyDownTimer->setMode(ModeTimer::Off);
    // The window has no menu bar of its own here, so there is none to bring back.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setCursor(Qt::ArrowCursor);
    if (mPointerHidden) {
        QGuiApplication::restoreOverrideCursor();
        mPointerHidden = false;
    }
    emit closed();
}

void BackdropWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keys go to the window that has the keyboard: take it from the main
    // window, which hides as playback starts.
    raise();
    activateWindow();
}

void BackdropWindow::keyPressEvent(QKeyEvent *event) { event->accept(); }
