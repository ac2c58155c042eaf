/*
 * Runs a movie segment as a state machine driven by the 100 ms status timer. NotStarted asks the
 * subclass to start the movie. The player's Play and Stop signals set Playing and Stopped.
 * Requested or Stopped end the segment once ten seconds have passed since opening. The player
 * comes from MoviePlayer::take, is parked on close and returned with giveBack on destruction.
 */
#include "MovieContainer.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <exception>

#include "platform/Clock.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "platform/Shared.h"
#include "platform/SystemLog.h"

MovieContainer::MovieContainer(QWidget *parent) : PlayerContainer(parent)
{
    mPlayer = MoviePlayer::take(this);
    mPlayer->setGeometry(0, 0, 80, 80);
    mRepositionTimer = new ModeTimer(this, 500, ModeTimer::Off);
    mStatusCheckTimer = new ModeTimer(this, 100, ModeTimer::Off);

    connect(mPlayer, &MoviePlayer::Open, this, &MovieContainer::MoviePlayer1_Open);
    connect(mPlayer, &MoviePlayer::Play, this, &MovieContainer::MoviePlayer1_Play);
    connect(mPlayer, &MoviePlayer::Stop, this, &MovieContainer::MoviePlayer1_Stop);
    connect(mRepositionTimer, &ModeTimer::action, this, &MovieContainer::RepositionTimer_Action);
    connect(mStatusCheckTimer, &ModeTimer::action, this, &MovieContainer::StatusCheckTimer_Action);
}

MovieContainer::~MovieContainer()
{
    // The player outlives the container, kept for the next one.
    disconnect(mPlayer, nullptr, this, nullptr);
    MoviePlayer::giveBack(mPlayer);
}

bool MovieContainer::tenSecondRuleAllows() const { return Clock::now() > StartTime + 10.0; }

int MovieContainer::playerVolume(qint64 volume)
{
    // Example: volume 50 gives trunc(0.5 * 255) = 127; 100 gives 255, higher values clamp to 255,
    // and zero or less gives 0.
    double scaled = std::trunc(double(volume) / 100.0 * 255.0);
    if (!(scaled > 0.0)) // also NaN
        return 0;
    return scaled >= 255.0 ? 255 : int(scaled);
}

void MovieContainer::Event_Open()
{
    // The ten-second rule counts from the moment EmbedWithin first opens the container.
    StartTime = Clock::now();
    mPlayer->setGeometry(0, 0, width(), height());
    mPlayer->show();
}

void MovieContainer::Event_Closing()
{
    mStatusCheckTimer->setMode(ModeTimer::Off);
    mRepositionTimer->setMode(ModeTimer::Off);
    disconnect(mPlayer, nullptr, this, nullptr);
    mPlayer->stop();
    mPlayer->setMovie(QUrl());
    MoviePlayer::park(mPlayer);
}

void MovieContainer::resizeEvent(QResizeEvent *event)
{
    PlayerContainer::resizeEvent(event);
    if (!IsPreview || previewFollowsResize())
        mPlayer->setGeometry(0, 0, width(), height());
}

void MovieContainer::MoviePlayer1_Open()
{
    mPlayer->setOption(QStringLiteral("stretchToFit"), true);
    mPlayer->setOption(QStringLiteral("enableContextMenu"), false);
}

void MovieContainer::MoviePlayer1_Play() { MovieStatus = Playing; }
void MovieContainer::MoviePlayer1_Stop() { MovieStatus = Stopped; }

void MovieContainer::RepositionTimer_Action()
{
    if (IsPreview || isClosed())
        return;
    if (QScreen *screen0 = QGuiApplication::primaryScreen())
        setGeometry(screen0->geometry());
}

void MovieContainer::StatusCheckTimer_Action()
{
    // A check never runs inside another one (the missing-file message box of
    // a preview is modal and keeps the timer's events flowing).
    static thread_local QObject *running = nullptr;
    if (isClosed() || running == this)
        return;
    QObject *outer = running;
    running = this;
    try {
        statusCheck();
    } catch (const PlaybackError &error) {
        SystemLog::writeError(error.message, error.code);
    } catch (const std::exception &error) {
        SystemLog::writeError(QString::fromLocal8Bit(error.what()), 1);
    }
    running = outer;
}

void MovieContainer::statusCheck()
{
    switch (MovieStatus) {
    case NotStarted:
        MovieStatus = Requested;
        startMovie();
        break;
    case Requested:
        if (IsPreview && !requestedPreviewEnds())
            break;
        // Still Requested after ten seconds means the movie never began playing: the segment ends
        // and the holder keeps its pointer.
        if (tenSecondRuleAllows())
            endSegment(false);
        break;
    case Stopped:
        // A stopped movie ends with clearHolder true, so the holder lets go of it.
        if (tenSecondRuleAllows())
            endSegment(true);
        break;
    default:
        break;
    }
}

void MovieContainer::playMovie()
{
    mPlayer->setVolume(playerVolume(Volume));
    mPlayer->play();
    if (!IsPreview)
        mRepositionTimer->setMode(ModeTimer::Single);
}

void MovieContainer::endSegment(bool clear)
{
    // The timer stops before the signal, so no further check runs while the holder closes this
    // container and asks for the next step.
    mStatusCheckTimer->setMode(ModeTimer::Off);
    emit segmentEnded(clear);
}
