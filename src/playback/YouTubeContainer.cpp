#include "YouTubeContainer.h"

#include "platform/Clock.h"
#include "platform/ModeTimer.h"
#include "platform/SystemLog.h"

YouTubeContainer::YouTubeContainer(QWidget *parent)
    : PlayerContainer(parent), mRepositionTimer(new ModeTimer(this, 500, ModeTimer::Off)),
      mStandInTimer(new ModeTimer(this, 100, ModeTimer::Off))
{
    connect(mRepositionTimer, &ModeTimer::action, this, [this] {
        // This build has no page player yet. In full-screen playback the
        // segment shows black for ten seconds and the loop goes on, so a
        // YouTube row never holds the waiting-room screen.
        if (IsPreview)
            return;
        SystemLog::writeError(QStringLiteral("YouTube videos cannot be played by this version"), 0);
        mStartTime = Clock::now();
        mStandInTimer->setMode(ModeTimer::Multiple);
    });
    connect(mStandInTimer, &ModeTimer::action, this, [this] {
        if (Clock::now() <= mStartTime + 10.0)
            return;
        mStandInTimer->setMode(ModeTimer::Off);
        emit segmentEnded(true);
    });
}

void YouTubeContainer::Event_Closing()
{
    mRepositionTimer->setMode(ModeTimer::Off);
    mStandInTimer->setMode(ModeTimer::Off);
}
