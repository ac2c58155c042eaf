#include "YouTubeContainer.h"

#include "platform/ModeTimer.h"

YouTubeContainer::YouTubeContainer(QWidget *parent)
    : PlayerContainer(parent), mRepositionTimer(new ModeTimer(this, 500, ModeTimer::Off))
{
}

void YouTubeContainer::Event_Closing() { mRepositionTimer->setMode(ModeTimer::Off); }
