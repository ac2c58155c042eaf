#pragma once

#include <QWidget>

#include "platform/ModeTimer.h"

class ProgressWheel;
class QPushButton;

// The small modal window on screen while the program talks to the service.
// Its three 1 ms timers start the sign-in requests; an answer sets the next
// one going. Closing it (its close box) drops the answers still on their way.
class ConnectWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectWindow(QWidget *parent = nullptr);

    ModeTimer *RefreshTimer() const { return mRefreshTimer; }
    ModeTimer *LoginTimer() const { return mLoginTimer; }
    ModeTimer *ValidateTimer() const { return mValidateTimer; }
    ProgressWheel *ProgressWheel1() const { return mProgressWheel1; }
    QPushButton *PushButton1() const { return mPushButton1; }

    void Event_Open();
    void PushButton1_Action();

    // True once the window has been closed (it is then deleted soon).
    bool isClosed() const { return mClosed; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ModeTimer *mRefreshTimer;
    ModeTimer *mLoginTimer;
    ModeTimer *mValidateTimer;
    ProgressWheel *mProgressWheel1;
    QPushButton *mPushButton1;
    bool mOpened = false;
    bool mClosed = false;
};
