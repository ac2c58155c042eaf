#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ConnectWindow;

// Sign-in requests to the service: the password grant, the token refresh and
// the account check, and the handlers of their answers. Module values, no
// instances; everything runs on the event-loop thread.
namespace UserAuthenticator {

// What the sign-in tells the windows that asked and the application above
// it. The requests name the connection window they were sent for; only that
// window takes the steps meant for it.
class Events : public QObject
{
    Q_OBJECT
signals:
    // New tokens are stored: the window that asked checks the account next.
    void tokensStored(ConnectWindow *requester);
    // The first account check since the last reset found no account: the
    // window that asked refreshes the tokens.
    void refreshWanted(ConnectWindow *requester);
    // The account is confirmed and the window that asked has closed: the
    // sign-in window closes too. accountVerified follows.
    void signInConfirmed();
    // An account check succeeded: the name is stored and the sign-in windows
    // are closed; the application now opens the main window for it.
    void accountVerified(const QString &name);
};
Events &events();

// The service host every request goes to ("https://" + host + path).
QString zekuURL();
void setZekuURL(const QString &host);

// Typed in the sign-in window; emptied once the password-grant body is built
// and by every sign-in reset.
extern QString UserAccount;
extern QString Password;
// 1 once an account check has failed since the start or the last reset.
extern qint64 AuthAttempts;

// The three requests. Each is sent on behalf of a connection window (none is
// sent without one); its answer or error reaches only that window and is
// dropped once that window has closed.
void LoginUser(ConnectWindow *window);
void RefreshUser(ConnectWindow *window);
void ValidateUser(ConnectWindow *window);

// Answer handlers (loginSocket/refreshSocket, validateSocket) and the error
// handler of all three requests.
void TokenAnswer(ConnectWindow *window, const QByteArray &body);
void AccountAnswer(ConnectWindow *window, const QByteArray &body);
void RequestError(ConnectWindow *window, const QString &reason);
// Clears the stored sign-in and shows the sign-in window.
void SignInReset(ConnectWindow *window);

// The WHATWG application/x-www-form-urlencoded form of one value: ASCII
// letters, digits and *-._ stay, a space becomes "+", every other byte of the
// UTF-8 form becomes %XX (upper case).
QByteArray formEncode(const QString &value);
QByteArray passwordGrantBody(const QString &user, const QString &password);
QByteArray refreshGrantBody(const QString &refreshToken);

// Message of an answer that is not JSON.
QString connectionFailedText();

// The time-out of each request (60 s); tests may shorten it.
int requestTimeoutMs();
void setRequestTimeoutForTests(int ms);

} // namespace UserAuthenticator
