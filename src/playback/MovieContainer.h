#pragma once

#include <QPointer>

#include "PlayerContainer.h"

class ModeTimer;
class MoviePlayer;

// The machinery the two movie containers (own files and the service's
// videos) share: the movie player, the status timer (100 ms) and the
// reposition timer (500 ms), MovieStatus, StartTime and the 10-second rule,
// the volume scale, the move onto screen 0, error logging and the way a
// segment ends. A subclass adds its source: how the movie is opened at the
// first status check, and which holder properties name it.
class MovieContainer : public PlayerContainer
{
    Q_OBJECT
public:
    enum Status : qint64 { NotStarted = 0, Requested = 1, Playing = 2, Stopped = 3 };

    explicit MovieContainer(QWidget *parent = nullptr);
    ~MovieContainer() override;

    bool IsPreview = false;
    qint64 MovieStatus = NotStarted;
    double StartTime = 0.0;
    qint64 Volume = 100;

    MoviePlayer *MoviePlayer1() const { return mPlayer; }
    ModeTimer *RepositionTimer() const { return mRepositionTimer; }
    ModeTimer *StatusCheckTimer() const { return mStatusCheckTimer; }

    // The current time is strictly later than StartTime + 10 s.
    bool tenSecondRuleAllows() const;
    // Volume 0-100 onto the player's 0-255, truncated toward zero.
    static int playerVolume(qint64 volume);

protected:
    // Status 0: open the movie and start it. MovieStatus is already 1.
    virtual void startMovie() = 0;
    // Whether a preview at status 1 ends by the 10-second rule.
    virtual bool requestedPreviewEnds() const = 0;
    // Whether a preview's player follows the container's size.
    virtual bool previewFollowsResize() const = 0;

    // Plays the opened movie at Volume; outside a preview arms the reposition.
    void playMovie();
    // The end: status timer off, then the holder is told.
    void endSegment(bool clear);

    void Event_Open() override;
    void Event_Closing() override;
    void resizeEvent(QResizeEvent *event) override;

    void MoviePlayer1_Open();
    void MoviePlayer1_Play();
    void MoviePlayer1_Stop();
    void RepositionTimer_Action();
    void StatusCheckTimer_Action();

private:
    void statusCheck();

    MoviePlayer *mPlayer = nullptr;
    ModeTimer *mRepositionTimer = nullptr;
    ModeTimer *mStatusCheckTimer = nullptr;
};

// An error of the playback code that a status check catches and logs.
struct PlaybackError
{
    QString message;
    int code = 0;
};
