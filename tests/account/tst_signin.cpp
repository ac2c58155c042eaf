// The sign-in state machine in one process: real windows, the stand-in
// service over real HTTPS, secrets in memory, dialogs recorded.
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "SuiteMain.h"
#include "SignInFixture.h"
#include "account/ConnectWindow.h"
#include "account/LoginWindow.h"
#include "platform/Settings.h"
#include "platform/Shared.h"

using namespace SignInFixture;

class TestSignIn : public QObject
{
    Q_OBJECT

    StandinService mService;
    // Installed as the SecretStore instance in initTestCase, so the code under test keeps its
    // secrets here, in memory.
    MemorySecretStore mSecrets;
    // Created once, reset by assignment in every init, and deleted in cleanupTestCase after the
    // windows are closed.
    RecordingDialogs *mDialogs = nullptr;

    static constexpr int kBound = 20000; // a bound for a loaded machine, not an expectation

    void storeTokens(const QPair<QString, QString> &tokens)
    {
        // Writes the tokens through setPref under the same keys the program reads.
        setPref("access_token", tokens.first);
        setPref("refresh_token", tokens.second);
    }

    // The names of the accounts the sign-in told the application it verified.
    QStringList mVerified;

    bool waitForMainWindow()
    {
        // The first accountVerified signal stands for the main window opening.
        return QTest::qWaitFor([this] { return !mVerified.isEmpty(); }, kBound);
    }

    // The sign-in window is on screen and the connection window has gone.
    bool waitForSignInWindow()
    {
        // Both conditions must hold together: the sign-in window is visible, and the connection
        // window is either gone or closed.
        return QTest::qWaitFor(
            [] {
                return existing<LoginWindow>() && existing<LoginWindow>()->isVisible() &&
                       (!existing<ConnectWindow>() || existing<ConnectWindow>()->isClosed());
            },
            kBound);
    }

    QList<QByteArray> paths()
    {
        // Each entry is "METHOD path", for example "POST /oauth/token", in the order received, so
        // whole request sequences can be compared.
        QList<QByteArray> list;
        for (const StandinRequest &r : mService.requests())
            list << r.method + ' ' + r.path.toUtf8();
        return list;
    }

    void signInThroughWindow(const QString &user, const QString &password)
    {
        LoginWindow *login = shared<LoginWindow>();
        // The text is set directly, then the Connect button is clicked with the mouse as a person
        // would.
        login->UserField()->setText(user);
        login->PasswordField()->setText(password);
        QTest::mouseClick(login->ConnectButton(), Qt::LeftButton);
    }

    // Signed out means no token or name preferences, the static account, password and attempt
    // count emptied, no message shown and no account verified. Because QVERIFY sits in a helper, a
    // failure returns only from this helper.
    void expectSignedOut()
    {
        QVERIFY(!pref("access_token").isValid());
        QVERIFY(!pref("refresh_token").isValid());
        QVERIFY(!pref("name").isValid());
        QCOMPARE(UserAuthenticator::UserAccount, QString());
        QCOMPARE(UserAuthenticator::Password, QString());
        QCOMPARE(UserAuthenticator::AuthAttempts, qint64(0));
        QVERIFY(mDialogs->messages.isEmpty());
        QVERIFY(mVerified.isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        // applyInProcess is called before any window exists, so every request the windows make
        // goes to mService.
        mService.applyInProcess();
        SecretStore::setInstance(&mSecrets);
        mDialogs = new RecordingDialogs;
        // A single connection for the whole run. mVerified collects names across tests and is
        // cleared in init.
        connect(&UserAuthenticator::events(), &UserAuthenticator::Events::accountVerified, this,
                [this](const QString &name) { mVerified << name; });
    }

    void init()
    {
        // freshState is given mSecrets, the store installed in initTestCase.
        freshState(mSecrets);
        mVerified.clear();
        mService.resetScripts();
        mService.setAccount(QString(), QString(), QStringLiteral("Demo Dental Practice"));
        mService.clearLog();
        *mDialogs = RecordingDialogs();
        Dialogs::setInstance(mDialogs);
        // A 60 s time-out by default, so only networkErrorEndsTheProgram's "stalled check" row,
        // which sets 1500 ms, actually times out.
        UserAuthenticator::setRequestTimeoutForTests(60000);
    }

    void cleanupTestCase()
    {
        // Windows are closed before mDialogs is deleted, because it is still the installed Dialogs
        // instance.
        closeAllWindows();
        delete mDialogs;
    }

    // opening with both tokens -> account check -> signed in
    void storedTokensGoStraightToTheMainWindow()
    {
        auto tokens = mService.issueTokens();
        storeTokens(tokens);
        // Creating the connection window with both tokens stored starts the account check.
        ConnectWindow *connect = shared<ConnectWindow>();
        QCOMPARE(connect->windowTitle(), QStringLiteral("Connecting to Kestrova..."));
        QVERIFY(waitForMainWindow());
        QCOMPARE(mVerified, QStringList{QStringLiteral("Demo Dental Practice")});
        QCOMPARE(pref("name").toString(), QStringLiteral("Demo Dental Practice"));
        // The connection window goes away once the account is verified, and no sign-in window is
        // ever created.
        QVERIFY(QTest::qWaitFor([] { return !existing<ConnectWindow>(); }, kBound));
        QVERIFY(!existing<LoginWindow>());
        QVERIFY(!mDialogs->windows.contains(QStringLiteral("KestrovaTV")));

        QList<StandinRequest> log = mService.requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].method, QByteArray("GET"));
        QCOMPARE(log[0].path, QStringLiteral("/api/user-zekutv"));
        // The two headers of the account check, in this order, among the client's own.
        QList<QByteArray> ours;
        // The match is case-insensitive, and headers the HTTP stack adds itself are ignored. Only
        // Accept and Authorization and their order are compared.
        for (const QByteArray &n : log[0].headerNames()) {
            if (n.compare("Accept", Qt::CaseInsensitive) == 0 || n.compare("Authorization", Qt::CaseInsensitive) == 0)
                ours << n;
        }
        QCOMPARE(ours, (QList<QByteArray>{"Accept", "Authorization"}));
        QCOMPARE(log[0].header("Accept"), QByteArray("application/json"));
        QCOMPARE(log[0].header("Authorization"), "Bearer " + tokens.first.toUtf8());
        // The GET carries no body, and no Content-Type either.
        QVERIFY(log[0].header("Content-Type").isEmpty());
        qInfo() << "account check headers as received:" << log[0].headerNames();
    }

    // opening with an e-mail and password -> password grant -> tokens -> check
    void passwordReachesTheServiceUnchanged_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("encodedPassword");
        QTest::newRow("plain") << "info@practice.example" << "secret" << QByteArray("secret");
        // The user has spaces at both ends, and the expected body builds it with formEncode, so
        // they become '+'. The password "a&b=c+d%e f" encodes to "a%26b%3Dc%2Bd%25e+f".
        QTest::newRow("reserved") << " dr.k@x.example " << "a&b=c+d%e f" << QByteArray("a%26b%3Dc%2Bd%25e+f");
        // Each of ü and ß takes two UTF-8 bytes (C3 BC and C3 9F). The space becomes '+', the
        // characters "*-._" stay as they are, and '~' becomes %7E.
        QTest::newRow("non-ascii") << "z\u00fcrich@x.example" << "Gr\u00fc\u00df *-._~" << QByteArray("Gr%C3%BC%C3%9F+*-._%7E");
    }

    void passwordReachesTheServiceUnchanged()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, encodedPassword);
        mService.setAccount(user, password, QStringLiteral("Practice \u00c5ngstr\u00f6m"));
        signInThroughWindow(user, password);
        // Emptied as soon as the body is built, before any answer.
        QVERIFY(QTest::qWaitFor([] { return UserAuthenticator::Password.isEmpty(); }, kBound));
        // The account name is emptied along with the password.
        QCOMPARE(UserAuthenticator::UserAccount, QString());
        QVERIFY(waitForMainWindow());
        QCOMPARE(mVerified, QStringList{QStringLiteral("Practice \u00c5ngstr\u00f6m")});
        QVERIFY(QTest::qWaitFor([] { return !existing<LoginWindow>(); }, kBound));
        QVERIFY(!pref("access_token").toString().isEmpty());
        QVERIFY(!pref("refresh_token").toString().isEmpty());

        QList<StandinRequest> grants = mService.requests(QStringLiteral("/oauth/token"));
        QCOMPARE(grants.size(), 1);
        // The client fields and the user are encoded with formEncode, but the password uses the
        // row's literal encodedPassword. This checks the password's encoding separately from
        // formEncode.
        const QByteArray expected = "grant_type=password&client_id=" + UserAuthenticator::formEncode(Settings::clientId()) +
                                    "&client_secret=" + UserAuthenticator::formEncode(Settings::clientSecret()) +
                                    "&username=" + UserAuthenticator::formEncode(user) + "&password=" + encodedPassword +
                                    "&scope=*";
        QCOMPARE(grants[0].body, expected);
        QCOMPARE(grants[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(grants[0].header("Authorization").isEmpty());
        QVERIFY(grants[0].header("Accept").isEmpty() || grants[0].header("Accept") == "*/*");
        qInfo() << "token request headers as received:" << grants[0].headerNames();
        // One grant, then one account check, and nothing else.
        QCOMPARE(paths(), (QList<QByteArray>{"POST /oauth/token", "GET /api/user-zekutv"}));
    }

    void formEncoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        // Only A–Z, a–z, 0–9 and "*-._" stay as they are. A space becomes '+', and every other
        // byte of the UTF-8 form becomes '%' plus two upper-case hex digits.
        QTest::newRow("empty") << "" << QByteArray("");
        QTest::newRow("kept") << "AZaz09*-._" << QByteArray("AZaz09*-._");
        QTest::newRow("space") << "a b" << QByteArray("a+b");
        QTest::newRow("reserved") << "&=+%/?#~!" << QByteArray("%26%3D%2B%25%2F%3F%23%7E%21");
        QTest::newRow("two bytes") << "\u00e9" << QByteArray("%C3%A9");
        // A character outside the basic plane becomes four escaped UTF-8 bytes.
        QTest::newRow("four bytes") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("%F0%9F%98%80");
        QTest::newRow("control") << "\n\t" << QByteArray("%0A%09");
    }

    void formEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(UserAuthenticator::formEncode(value), encoded);
    }

    // opening with nothing to sign in with -> sign-in window, no request
    void emptyFieldSendsNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no e-mail") << "" << "pw";
        QTest::newRow("no password") << "a@b.example" << "";
        QTest::newRow("neither") << "" << "";
    }

    void emptyFieldSendsNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        signInThroughWindow(user, password);
        // An empty field opens no connection window.
        QVERIFY(QTest::qWaitFor([] { return existing<ConnectWindow>() == nullptr; }, kBound));
        QVERIFY(existing<LoginWindow>() && existing<LoginWindow>()->isVisible());
        QCOMPARE(existing<LoginWindow>()->UserField()->text(), user); // fields as typed
        // A short wait, so that a request sent late would still show up.
        QTest::qWait(100);
        QVERIFY(mService.requests().isEmpty());
        QVERIFY(mDialogs->messages.isEmpty());
    }

    // waiting for tokens -> answer without both tokens -> sign-in reset
    void tokenAnswerWithoutBothTokensResets_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Each answer lacks a non-empty string access_token or refresh_token at the top level of a
        // JSON object: an OAuth error, a missing or empty token, a number, an array, a bare
        // string.
        QTest::newRow("oauth error") << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"bad"})");
        QTest::newRow("access only") << 200 << QByteArray(R"({"access_token":"a"})");
        QTest::newRow("empty refresh") << 200 << QByteArray(R"({"access_token":"a","refresh_token":""})");
        QTest::newRow("not text") << 200 << QByteArray(R"({"access_token":"a","refresh_token":7})");
        QTest::newRow("array") << 200 << QByteArray(R"(["access_token","refresh_token"])");
        QTest::newRow("json string") << 200 << QByteArray(R"("access_token")");
    }

    void tokenAnswerWithoutBothTokensResets()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        mService.script("POST", QStringLiteral("/oauth/token"), status, body);
        // A name is set beforehand so that expectSignedOut shows the reset removes it.
        setPref("name", QStringLiteral("Old Name"));
        signInThroughWindow(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        // The test waits for the request first, because the sign-in window is visible before the
        // request is sent too.
        QVERIFY(QTest::qWaitFor([this] { return mService.requests().size() == 1; }, kBound));
        QVERIFY(waitForSignInWindow());
        expectSignedOut();
        // No account check follows an unusable token answer.
        QCOMPARE(paths(), (QList<QByteArray>{"POST /oauth/token"}));
    }

    void wrongPasswordBringsBackTheSignInWindow()
    {
        mService.setAccount(QStringLiteral("a@b.example"), QStringLiteral("right"), QStringLiteral("X"));
        signInThroughWindow(QStringLiteral("a@b.example"), QStringLiteral("wrong"));
        QVERIFY(QTest::qWaitFor([this] { return !mService.requests().isEmpty(); }, kBound));
        QVERIFY(waitForSignInWindow());
        expectSignedOut();
        // The same window, fields as typed; a second try takes them afresh.
        LoginWindow *login = existing<LoginWindow>();
        // After a refused grant the window keeps the password as typed.
        QCOMPARE(login->PasswordField()->text(), QStringLiteral("wrong"));
        login->PasswordField()->setText(QStringLiteral("right"));
        // Return in the password field signs in, just as the Connect button does.
        QTest::keyClick(login->PasswordField(), Qt::Key_Return); // Enter signs in
        QVERIFY(waitForMainWindow());
        QCOMPARE(mVerified, QStringList{QStringLiteral("X")});
    }

    // A status plays no part: an error status with both tokens succeeds.
    void statusIsNotExamined()
    {
        // Both answers carry error statuses, 500 and 404, with usable bodies. Sign-in still
        // succeeds, so only the bodies decide the outcome.
        mService.script("POST", QStringLiteral("/oauth/token"), 500, R"({"access_token":"A1","refresh_token":"R1"})", 0, 1);
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 404, R"({"name":"Odd Status Dental"})", 0, 1);
        signInThroughWindow(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        QVERIFY(waitForMainWindow());
        QCOMPARE(mVerified, QStringList{QStringLiteral("Odd Status Dental")});
        QCOMPARE(pref("access_token").toString(), QStringLiteral("A1"));
        // The refresh token ends up in the in-memory store under the "KestrovaTV/refresh_token"
        // key.
        QCOMPARE(mSecrets.entries.value(QStringLiteral("KestrovaTV/refresh_token")), QStringLiteral("R1"));
        QCOMPARE(mService.requests(QStringLiteral("/api/user-zekutv")).value(0).header("Authorization"),
                 QByteArray("Bearer A1"));
    }

    // waiting for the account -> no name, AuthAttempts 0 -> refresh due ->
    // refresh grant -> waiting for tokens -> check again -> signed in
    void expiredAccessTokenIsRefreshedOnce()
    {
        auto tokens = mService.issueTokens();
        storeTokens(tokens);
        mService.expireAccessTokens();
        shared<ConnectWindow>();
        QVERIFY(waitForMainWindow());
        // The stored access token is refused, so one refresh grant comes between two checks.
        QCOMPARE(paths(), (QList<QByteArray>{"GET /api/user-zekutv", "POST /oauth/token", "GET /api/user-zekutv"}));
        QList<StandinRequest> log = mService.requests();
        const QByteArray refreshBody = "grant_type=refresh_token&client_id=" +
                                       UserAuthenticator::formEncode(Settings::clientId()) + "&client_secret=" +
                                       UserAuthenticator::formEncode(Settings::clientSecret()) +
                                       "&refresh_token=" + tokens.second.toUtf8() + "&scope=*";
        // The refresh token goes into the body verbatim, with no formEncode.
        QCOMPARE(log[1].body, refreshBody);
        QString fresh = pref("access_token").toString();
        QVERIFY(!fresh.isEmpty() && fresh != tokens.first);
        QCOMPARE(log[2].header("Authorization"), "Bearer " + fresh.toUtf8());
        // One refresh raised AuthAttempts from 0 to 1.
        QCOMPARE(UserAuthenticator::AuthAttempts, qint64(1)); // not lowered by success
    }

    // refresh due -> refused refresh -> sign-in reset
    void refusedRefreshResets()
    {
        storeTokens(mService.issueTokens());
        setPref("name", QStringLiteral("Demo Dental Practice"));
        mService.expireAccessTokens();
        mService.revokeRefreshTokens();
        shared<ConnectWindow>();
        QVERIFY(QTest::qWaitFor([this] { return mService.requests().size() == 2; }, kBound));
        QVERIFY(waitForSignInWindow());
        expectSignedOut();
        // The reset left nothing in the in-memory secret store.
        QVERIFY(mSecrets.entries.isEmpty());
        QCOMPARE(paths(), (QList<QByteArray>{"GET /api/user-zekutv", "POST /oauth/token"}));
    }

    // waiting for the account -> no name, AuthAttempts 1 -> sign-in reset
    void secondFailedCheckResets()
    {
        storeTokens(mService.issueTokens());
        // Every account check answers 401. The first failure brings a refresh, and the second
        // failure resets the sign-in.
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 401, R"({"error":"Unauthenticated."})");
        shared<ConnectWindow>();
        QVERIFY(QTest::qWaitFor([this] { return mService.requests().size() == 3; }, kBound));
        QVERIFY(waitForSignInWindow());
        expectSignedOut();
        QCOMPARE(paths(), (QList<QByteArray>{"GET /api/user-zekutv", "POST /oauth/token", "GET /api/user-zekutv"}));
        // After the reset a new sign-in earns its own refresh again.
        mService.resetScripts();
        // The first check after the new grant gets a numeric name, which counts as no name. The
        // expected sequence shows a refresh and a successful check following it, so the reset must
        // have let a refresh happen again.
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, R"({"name":5})", 0, 1);
        mService.clearLog();
        signInThroughWindow(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        QVERIFY(waitForMainWindow());
        QCOMPARE(paths(), (QList<QByteArray>{"POST /oauth/token", "GET /api/user-zekutv", "POST /oauth/token",
                                             "GET /api/user-zekutv"}));
    }

    // refresh due -> a stored token is empty -> sign-in reset, no request
    void emptyStoredTokensResetWithoutRefresh()
    {
        setPref("access_token", QString());
        setPref("refresh_token", QString());
        // The tokens are stored as empty strings, not left absent.
        QVERIFY(pref("access_token").isValid());
        shared<ConnectWindow>();
        QVERIFY(QTest::qWaitFor([this] { return !mService.requests().isEmpty(); }, kBound));
        QVERIFY(waitForSignInWindow());
        QList<StandinRequest> log = mService.requests();
        QCOMPARE(log.size(), 1);
        // The check still goes out with the empty token, and its header is received as "Bearer"
        // alone. No refresh follows, because a stored token is empty.
        QCOMPARE(log[0].header("Authorization"), QByteArray("Bearer"));
        expectSignedOut();
    }

    // waiting for tokens / the account -> body not JSON -> message, quit
    void answerThatIsNotJsonEndsTheProgram_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QByteArray>("body");
        // The rows cover an HTML page, an empty body and cut-off JSON, on both the account check
        // and the password grant.
        const QByteArray html = "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
        QTest::newRow("account check") << "/api/user-zekutv" << true << html;
        QTest::newRow("password grant") << "/oauth/token" << false << html;
        QTest::newRow("empty body") << "/api/user-zekutv" << true << QByteArray();
        QTest::newRow("truncated json") << "/oauth/token" << false << QByteArray(R"({"access_token":"a",)");
    }

    void answerThatIsNotJsonEndsTheProgram()
    {
        QFETCH(QString, path);
        QFETCH(bool, stored);
        QFETCH(QByteArray, body);
        // The empty method is used for both paths, so it covers the GET check and the POST grant
        // alike.
        mService.script("", path, 502, body);
        // The name must survive, because a body that is not JSON ends the program without
        // resetting anything.
        setPref("name", QStringLiteral("Kept"));
        if (stored) {
            setPref("access_token", QStringLiteral("A"));
            setPref("refresh_token", QStringLiteral("R"));
            shared<ConnectWindow>();
        } else {
            signInThroughWindow(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        }
        QVERIFY(waitForQuit(kBound));
        // Exactly one message, the fixed connection-failure text.
        QCOMPARE(mDialogs->messages, QStringList{UserAuthenticator::connectionFailedText()});
        QVERIFY(!existing<ConnectWindow>() || existing<ConnectWindow>()->isClosed());
        QVERIFY(mVerified.isEmpty());
        QCOMPARE(pref("name").toString(), QStringLiteral("Kept"));
        if (stored) {
            QCOMPARE(pref("access_token").toString(), QStringLiteral("A"));
            QCOMPARE(pref("refresh_token").toString(), QStringLiteral("R"));
        } else {
            // The password-grant rows never got a token, so none is stored.
            QVERIFY(!pref("access_token").isValid());
        }
    }

    // waiting for tokens / the account -> error -> message with the reason, quit
    void networkErrorEndsTheProgram_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expire");
        QTest::addColumn<int>("timeoutMs");
        // Two rows close the connection, on the check and on the refresh. The third delays the
        // check's answer past a 1500 ms time-out.
        QTest::newRow("closed during the check") << "/api/user-zekutv" << false << 60000;
        QTest::newRow("closed during the refresh") << "/oauth/token" << true << 60000;
        QTest::newRow("stalled check") << "/api/user-zekutv" << false << 1500;
    }

    void networkErrorEndsTheProgram()
    {
        QFETCH(QString, path);
        QFETCH(bool, expire);
        QFETCH(int, timeoutMs);
        UserAuthenticator::setRequestTimeoutForTests(timeoutMs);
        if (timeoutMs < 60000) // an answer that comes long after the time-out, however loaded the machine
            mService.script("", path, 200, R"({"name":"Too Late"})", timeoutMs + 10 * kBound);
        else
            mService.scriptClose("", path);
        // The tokens are stored after the scripting, so the "closed during the refresh" row can
        // still expire them before the window opens.
        auto tokens = mService.issueTokens();
        storeTokens(tokens);
        if (expire)
            mService.expireAccessTokens();
        QPointer<ConnectWindow> connect = shared<ConnectWindow>();
        // timeoutMs % 60000 adds the short time-out only. For the 1500 ms row it is 20000 + 1500 =
        // 21500 ms; for the 60000 ms rows it is 60000 % 60000 = 0, giving 20000 ms.
        QVERIFY(waitForQuit(kBound + timeoutMs % 60000));
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(!mDialogs->messages[0].isEmpty());
        // A network error shows its own reason, not the not-JSON text.
        QVERIFY(mDialogs->messages[0] != UserAuthenticator::connectionFailedText());
        qInfo() << "reason shown:" << mDialogs->messages[0];
        QVERIFY(connect && !connect->isClosed()); // not closed before the message
        // A network error leaves both stored tokens as they were.
        QCOMPARE(pref("access_token").toString(), tokens.first);
        QCOMPARE(pref("refresh_token").toString(), tokens.second);
        QVERIFY(mVerified.isEmpty());
    }

    void cancelQuits()
    {
        storeTokens(mService.issueTokens());
        // Held back past every wait here: Cancel comes while the check waits.
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, R"({"name":"Slow"})", 10 * kBound);
        ConnectWindow *connect = shared<ConnectWindow>();
        // The click waits until the check has reached the service.
        QVERIFY(QTest::qWaitFor([this] { return !mService.requests().isEmpty(); }, kBound));
        QTest::mouseClick(connect->PushButton1(), Qt::LeftButton);
        QVERIFY(waitForQuit(kBound));
        QVERIFY(mVerified.isEmpty());
    }

    // An answer reaches only the window that asked; once it is closed, the
    // answer is dropped and no window comes from it.
    void answerAfterTheWindowClosedIsDropped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("name") << QByteArray(R"({"name":"Ghost"})");
        QTest::newRow("no name") << QByteArray(R"({"error":"x"})");
        QTest::newRow("html") << QByteArray("<html></html>");
    }

    void answerAfterTheWindowClosedIsDropped()
    {
        QFETCH(QByteArray, body);
        storeTokens(mService.issueTokens());
        // The answer is held back 2000 ms, so it arrives after the window below is closed.
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, body, 2000);
        ConnectWindow *connect = shared<ConnectWindow>();
        QVERIFY(QTest::qWaitFor([this] { return !mService.requests().isEmpty(); }, kBound));
        connect->close(); // its close box
        // The answer comes while we wait (2 s after the request, even under load).
        QVERIFY(!waitForQuit(3500));
        QVERIFY(mVerified.isEmpty());
        QVERIFY(!existing<LoginWindow>());
        QVERIFY(!existing<ConnectWindow>());
        QVERIFY(mDialogs->messages.isEmpty());
        QVERIFY(!pref("name").isValid());
        // The one account check, and nothing sent in reaction to the late answer.
        QCOMPARE(mService.requests().size(), 1);
    }

    // Login pressed in the same turn of the event loop in which the last
    // connection window closed: a new one opens and signs in.
    void loginRightAfterAConnectionWindowClosed()
    {
        LoginWindow *login = shared<LoginWindow>();
        // Tokens are stored only so that this connection window can be created and then closed.
        setPref("access_token", QStringLiteral("a"));
        setPref("refresh_token", QStringLiteral("r"));
        QPointer<ConnectWindow> old = shared<ConnectWindow>();
        old->close();
        // Cleared again, so the connection window opened by Login below uses a password grant.
        setPref("access_token", QVariant());
        setPref("refresh_token", QVariant());
        QVERIFY(old); // closed, not yet deleted
        login->UserField()->setText(QStringLiteral("a@b.example"));
        login->PasswordField()->setText(QStringLiteral("pw"));
        // The action is called directly, with no event-loop turn since the old window closed.
        login->ConnectButton_Action();
        ConnectWindow *fresh = existing<ConnectWindow>();
        // The window found must be a new one, still open, not the closed window awaiting deletion.
        QVERIFY(fresh && fresh != old.data() && !fresh->isClosed());
        QVERIFY(waitForMainWindow());
    }

    void forgotPasswordOpensTheResetPage()
    {
        LoginWindow *login = shared<LoginWindow>();
        login->UserField()->setText(QStringLiteral("a@b.example"));
        login->PasswordField()->setText(QStringLiteral("pw"));
        QTest::mouseClick(login->PushButton1(), Qt::LeftButton);
        // The only URL opened is the service host's password reset page.
        QCOMPARE(mDialogs->urls, QList<QUrl>{QUrl(QStringLiteral("https://%1/password/reset").arg(mService.host()))});
        // Both fields keep their text after the page is opened.
        QCOMPARE(login->UserField()->text(), QStringLiteral("a@b.example"));
        QCOMPARE(login->PasswordField()->text(), QStringLiteral("pw"));
        QVERIFY(!existing<ConnectWindow>());
        // A short wait, then still no request: the reset page is opened without contacting the
        // service.
        QTest::qWait(50);
        QVERIFY(mService.requests().isEmpty());
    }
};

KTV_TEST_MAIN(TestSignIn, QApplication, Suite::OwnFolders, nullptr, SignInFixture::prepareApplication)

#include "tst_signin.moc"
