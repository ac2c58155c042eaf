#pragma once

#include <QString>

#include "PlayerContainer.h"

class ModeTimer;

// Plays a YouTube video in the service's player page. The fields below are
// what its creators set; the page player itself is built separately.
class YouTubeContainer : public PlayerContainer
{
    Q_OBJECT
public:
    explicit YouTubeContainer(QWidget *parent = nullptr);

    bool IsPreview = false;
    QString VideoID;
    qint64 Volume = 100;

    // 500 ms, off at creation; setting it to single starts the container.
    ModeTimer *RepositionTimer() const { return mRepositionTimer; }

protected:
    void Event_Closing() override;

private:
    ModeTimer *mRepositionTimer = nullptr;
    ModeTimer *mStandInTimer = nullptr;
    double mStartTime = 0;
};
