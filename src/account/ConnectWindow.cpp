/*
 * Runs the sign-in steps for the connection window. Three ModeTimer objects, created Off, each run
 * one UserAuthenticator request with this window as the requester. Event_Open picks the first step
 * from what is stored: validation when both tokens exist, a login when an account and password
 * were typed, or otherwise a return to the sign-in window. Later steps start when the shared
 * UserAuthenticator::events() object reports an answer for this window, and closing sets every
 * timer Off again.
 */
#include "ConnectWindow.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include "account/LoginWindow.h"
#include "base/ProgressWheel.h"
#include "account/UserAuthenticator.h"
#include "account/WindowOpening.h"
#include "base/ProgramState.h"
#include "base/ModernPreferences.h"
#include "platform/WindowPlacement.h"

ConnectWindow::ConnectWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Connecting to Kestrova..."));
    resize(328, 156);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    // Each timer stays Off until some step sets it to Single, so building the window starts no
    // request by itself.
    mRefreshTimer = new ModeTimer(this, 1, ModeTimer::Off);
    connect(mRefreshTimer, &ModeTimer::action, this, [this] { UserAuthenticator::RefreshUser(this); });
    mLoginTimer = new ModeTimer(this, 1, ModeTimer::Off);
    connect(mLoginTimer, &ModeTimer::action, this, [this] { UserAuthenticator::LoginUser(this); });
    mValidateTimer = new ModeTimer(this, 1, ModeTimer::Off);
    connect(mValidateTimer, &ModeTimer::action, this, [this] { UserAuthenticator::ValidateUser(this); });
    // The answers to this window's requests set its next step going.
    UserAuthenticator::Events &signIn = UserAuthenticator::events();
    // The events object is shared by every ConnectWindow, so the requester check keeps one
    // window's answer from starting another window's step; stored tokens lead to validation, and a
    // wanted refresh leads to the refresh request.
    connect(&signIn, &UserAuthenticator::Events::tokensStored, this, [this](ConnectWindow *requester) {
        if (requester == this)
            mValidateTimer->setMode(ModeTimer::Single);
    });
    connect(&signIn, &UserAuthenticator::Events::refreshWanted, this, [this](ConnectWindow *requester) {
        if (requester == this)
            mRefreshTimer->setMode(ModeTimer::Single);
    });

    mProgressWheel1 = new ProgressWheel(this);
    mProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    mProgressWheel1->setGeometry(156, 39, 16, 16);

    mPushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setGeometry(124, 76, 80, 20);
    mPushButton1->setAutoDefault(false);
    mPushButton1->setDefault(false);
    connect(mPushButton1, &QPushButton::clicked, this, &ConnectWindow::PushButton1_Action);
}

void ConnectWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // mOpened is never cleared, so hiding and showing the window again does not restart the
    // sign-in.
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void ConnectWindow::closeEvent(QCloseEvent *event)
{
    // mClosed is set before the timers are turned Off, so isClosed() reports the window as gone
    // while any answer still on its way is handled.
    mClosed = true;
    mRefreshTimer->setMode(ModeTimer::Off);
    mLoginTimer->setMode(ModeTimer::Off);
    mValidateTimer->setMode(ModeTimer::Off);
    QWidget::closeEvent(event);
    endWhenLastClosedByUser(this, event);
}

void ConnectWindow::Event_Open()
{
    WindowPlacement::centreOnMainScreen(this);
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    // Both tokens must be valid; with only an access token stored, the account and password path
    // is tried instead.
    const bool signedIn = prefs && prefs->Get(ModernPreferences::Key::AccessToken).isValid() &&
                          prefs->Get(ModernPreferences::Key::RefreshToken).isValid();
    if (signedIn) {
        mValidateTimer->setMode(ModeTimer::Single);
    } else if (!UserAuthenticator::UserAccount.isEmpty() && !UserAuthenticator::Password.isEmpty()) {
        mLoginTimer->setMode(ModeTimer::Single);
    } else {
        // Nothing to sign in with. Closed once the show that opened it has
        // finished, then the sign-in window comes (back) to the front.
        QTimer::singleShot(0, this, [this] {
            close();
            // LoginWindow's ConnectButton_Action fills UserAccount and Password and opens a
            // ConnectWindow again, which then takes the login branch.
            openWindow<LoginWindow>();
        });
    }
}

void ConnectWindow::PushButton1_Action()
{
    // Cancel does not just close this modal window: it asks ProgramState to quit the whole
    // program.
    ProgramState::instance().requestQuit();
}
