/*
 * Drives sign-in against the service. LoginUser or RefreshUser posts a form-encoded token grant,
 * and TokenAnswer stores both returned tokens and emits tokensStored. ValidateUser then fetches
 * the account with the access token, and AccountAnswer stores the name and emits the success
 * signals. A missing name triggers one refreshWanted; a second miss, a missing stored token or an
 * incomplete token answer goes to SignInReset, which wipes the stored sign-in and reopens the
 * login window. Non-JSON answers and transport errors show a message and ask the program to quit,
 * and each request is ignored once its window has closed.
 */
#include "UserAuthenticator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include "account/ConnectWindow.h"
#include "account/LoginWindow.h"
#include "account/WindowOpening.h"
#include "base/ProgramState.h"
#include "base/ModernPreferences.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/Settings.h"

namespace UserAuthenticator {

// Read once by LoginUser and cleared as soon as the request body is built.
QString UserAccount;
QString Password;
// AccountAnswer only raises it from 0 to 1; a success leaves it unchanged, and only SignInReset
// returns it to 0.
qint64 AuthAttempts = 0;

namespace {
// The flag, not emptiness, marks an override, so even an empty host set through setZekuURL
// replaces the settings host.
QString gZekuURL;
bool gZekuURLSet = false;
int gTimeoutMs = 60000;

using ModernPreferences::Key;
// Each name is both a preferences key and the JSON key read from the service's answers.
const QString kAccessToken = ModernPreferences::keyName(Key::AccessToken);
const QString kRefreshToken = ModernPreferences::keyName(Key::RefreshToken);
const QString kName = ModernPreferences::keyName(Key::Name);

// Null before the store exists: getPref then gives an invalid QVariant, whose text is empty, and
// setPref drops the write.
ModernPreferences::Prefs *prefs() { return ModernPreferences::Preferences(); }

QVariant getPref(const QString &key)
{
    ModernPreferences::Prefs *p = prefs();
    return p ? p->Get(key) : QVariant();
}

void setPref(const QString &key, const QVariant &value)
{
    if (ModernPreferences::Prefs *p = prefs())
        p->Set(key, value);
}

QUrl serviceUrl(const QString &path) { return QUrl(QStringLiteral("https://") + zekuURL() + path); }

// An answer counts only while the window that asked is still open.
bool stillOpen(const QPointer<ConnectWindow> &window) { return window && !window->isClosed(); }

// Sends one request on behalf of the window; its answer goes to onAnswer,
// its error to the error handler, and neither arrives once the window closed.
void send(ConnectWindow *window, const QByteArray &method, const QString &path, const HttpRequest::Headers &headers,
          const QByteArray &body, void (*onAnswer)(ConnectWindow *, const QByteArray &))
{
    // The guard turns null if the window is destroyed, and stillOpen also rejects a window that is
    // closed but still alive; using window as the connection context disconnects both handlers
    // when it is deleted.
    QPointer<ConnectWindow> guard(window);
    HttpRequest *request = HttpRequest::send(window, method, serviceUrl(path), headers, body, gTimeoutMs);
    QObject::connect(request, &HttpRequest::answered, window, [guard, onAnswer](int, const QByteArray &data) {
        if (stillOpen(guard))
            onAnswer(guard.data(), data); // the status plays no part: only the keys count
    });
    QObject::connect(request, &HttpRequest::failed, window, [guard](const QString &reason) {
        if (stillOpen(guard))
            RequestError(guard.data(), reason);
    });
}

const HttpRequest::Headers kFormHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}};

// Parses an answer body. False when it is not JSON at all; a JSON value that
// is not an object gives an empty object (every key missing).
bool parseAnswer(const QByteArray &body, QJsonObject *object)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && !doc.isNull()) {
        *object = doc.isObject() ? doc.object() : QJsonObject();
        return true;
    }
    // A lone string, number, true, false or null is JSON as well, though the
    // document type cannot hold it: it parses as the only item of an array.
    QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check rejects bodies that parse only as several items, such as 1,2, and an empty
    // body, which wraps to [].
    if (error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1) {
        *object = QJsonObject();
        return true;
    }
    return false;
}

// A key read as text; missing or not a string counts as empty.
QString textOf(const QJsonObject &object, const QString &key)
{
    QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

// With closeFirst the window closes and the message gets no parent; otherwise the message appears
// over the open window. Both paths then request quit.
void endWithMessage(ConnectWindow *window, const QString &text, bool closeFirst)
{
    if (closeFirst && window)
        window->close();
    Dialogs::instance().message(closeFirst ? nullptr : window, text);
    ProgramState::instance().requestQuit();
}
} // namespace

Events &events()
{
    static Events notifier;
    return notifier;
}

QString zekuURL()
{
    if (!gZekuURLSet)
        return Settings::serviceHost();
    return gZekuURL;
}

void setZekuURL(const QString &host)
{
    gZekuURL = host;
    gZekuURLSet = true;
}

QString connectionFailedText()
{
    return QStringLiteral("Could not connect to Kestrova server. Please check your Internet connection and try again.");
}

int requestTimeoutMs() { return gTimeoutMs; }
void setRequestTimeoutForTests(int ms) { gTimeoutMs = ms; }

// Example: "a b/é" becomes a+b%2F%C3%A9, with each of the two UTF-8 bytes of é encoded separately.
QByteArray formEncode(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

QByteArray passwordGrantBody(const QString &user, const QString &password)
{
    return "grant_type=" + formEncode(QStringLiteral("password")) + "&client_id=" + formEncode(Settings::clientId()) +
           "&client_secret=" + formEncode(Settings::clientSecret()) + "&username=" + formEncode(user) +
           "&password=" + formEncode(password) + "&scope=" + formEncode(QStringLiteral("*"));
}

QByteArray refreshGrantBody(const QString &refreshToken)
{
    return "grant_type=" + formEncode(QStringLiteral("refresh_token")) + "&client_id=" +
           formEncode(Settings::clientId()) + "&client_secret=" + formEncode(Settings::clientSecret()) +
           "&refresh_token=" + formEncode(refreshToken) + "&scope=" + formEncode(QStringLiteral("*"));
}

void LoginUser(ConnectWindow *window)
{
    if (!window)
        return;
    // Built first, because the clears that follow empty the values it needs.
    QByteArray body = passwordGrantBody(UserAccount, Password);
    UserAccount.clear();
    Password.clear();
    send(window, "POST", QStringLiteral("/oauth/token"), kFormHeaders, body, &TokenAnswer);
}

void RefreshUser(ConnectWindow *window)
{
    if (!window)
        return;
    QString access = getPref(kAccessToken).toString();
    QString refresh = getPref(kRefreshToken).toString();
    // The access token is not sent with a refresh, yet both must be stored; if either is missing,
    // the sign-in starts over.
    if (access.isEmpty() || refresh.isEmpty()) {
        SignInReset(window);
        return;
    }
    send(window, "POST", QStringLiteral("/oauth/token"), kFormHeaders, refreshGrantBody(refresh), &TokenAnswer);
}

void ValidateUser(ConnectWindow *window)
{
    if (!window)
        return;
    HttpRequest::Headers headers = {{"Accept", "application/json"},
                                    {"Authorization", "Bearer " + getPref(kAccessToken).toString().toUtf8()}};
    send(window, "GET", QStringLiteral("/api/user-zekutv"), headers, QByteArray(), &AccountAnswer);
}

void TokenAnswer(ConnectWindow *window, const QByteArray &body)
{
    QJsonObject answer;
    // A non-JSON body counts as a failed connection: the window closes first, then the message is
    // shown and the program quits.
    if (!parseAnswer(body, &answer)) {
        endWithMessage(window, connectionFailedText(), true);
        return;
    }
    QString access = textOf(answer, kAccessToken);
    QString refresh = textOf(answer, kRefreshToken);
    // The status is ignored, so any JSON answer lacking either token, an error object included,
    // resets the sign-in.
    if (!access.isEmpty() && !refresh.isEmpty()) {
        setPref(kAccessToken, access);
        setPref(kRefreshToken, refresh);
        emit events().tokensStored(window);
        return;
    }
    SignInReset(window);
}

void AccountAnswer(ConnectWindow *window, const QByteArray &body)
{
    QJsonObject answer;
    if (!parseAnswer(body, &answer)) {
        endWithMessage(window, connectionFailedText(), true);
        return;
    }
    QString name = textOf(answer, kName);
    if (!name.isEmpty()) {
        // Stored before the signals so that accountVerified reads it back from the store; window
        // is non-null here because send delivers answers only to an open window.
        setPref(kName, name);
        window->close();
        emit events().signInConfirmed();
        emit events().accountVerified(getPref(kName).toString());
        return;
    }
    // The first miss since the last reset asks for a refresh; any later miss resets the sign-in.
    if (AuthAttempts == 0) {
        AuthAttempts = 1;
        emit events().refreshWanted(window);
        return;
    }
    SignInReset(window);
}

void RequestError(ConnectWindow *window, const QString &reason)
{
    // Unlike a non-JSON answer, the window stays open as the message's parent.
    endWithMessage(window, reason, false);
}

void SignInReset(ConnectWindow *window)
{
    if (window)
        window->close();
    // Stored values are overwritten with an invalid QVariant, and openWindow brings forward a
    // login window that is already open instead of making a second one.
    AuthAttempts = 0;
    setPref(kName, QVariant());
    setPref(kAccessToken, QVariant());
    setPref(kRefreshToken, QVariant());
    Password.clear();
    UserAccount.clear();
    openWindow<LoginWindow>();
}

} // namespace UserAuthenticator
