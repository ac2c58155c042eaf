// The real program signing in against the stand-in service, watched from
// outside: the windows it opens and the messages it shows (its dialog log),
// what it sent (the service's log), and what it keeps (the preferences file
// and the session keychain).
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeInput.h"
#include "Isolation.h"
#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "SuiteMain.h"
#include "platform/SecretStore.h"
#include "platform/WindowPlacement.h"

namespace {
// These titles are matched against the "window" and "message" lines of the program's dialog log.
// kSignIn and kApp hold the same text, but kSignIn is only compared with window titles, while kApp
// is the first argument of every keychain read and write here.
const QString kLicence = QStringLiteral("KestrovaTV End User License Agreement");
const QString kSignIn = QStringLiteral("KestrovaTV");
const QString kConnecting = QStringLiteral("Connecting to Kestrova...");
const QString kSignedIn = QStringLiteral("KestrovaTV for Demo Dental Practice");
// The message expected when the account check is answered with an HTML page (the "html error page"
// row of brokenServerEndsTheProgram).
const QString kNotJson =
    QStringLiteral("Could not connect to Kestrova server. Please check your Internet connection and try again.");
const QString kApp = QStringLiteral("KestrovaTV");
// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;

// QVERIFY inside a void helper marks the test failed and returns from this helper only, so the
// caller goes on after a failed write.
void writePrefs(const QString &root, const QJsonObject &prefs) { QVERIFY(writeProgramPrefs(root, prefs)); }

// The session keychain, as the program sees it.
QString secret(const char *key)
{
    return readStoredSecret(SecretStore::instance(), kApp, QString::fromLatin1(key), kBound).value_or(QStringLiteral("<none>"));
}

// Writes the pair the way a past sign-in would have left it, with access first and refresh second.
void storeSecrets(const QString &access, const QString &refresh)
{
    SecretStore::instance().write(kApp, QStringLiteral("access_token"), access);
    SecretStore::instance().write(kApp, QStringLiteral("refresh_token"), refresh);
    // Waits, up to kBound, for the store to settle after both writes, before any test starts the
    // program that reads them.
    waitForSecretsSettled(SecretStore::instance(), kBound);
}

void clearSecrets()
{
    clearStoredTokens();
}

// Where a point of a window centred on the private display lies on its screen.
QPoint onScreen(QSize window, QPoint local)
{
    // Adds the window-relative point to the origin that WindowPlacement gives a centred window of
    // that size on the private display's screen.
    return WindowPlacement::centredOrigin(PrivateDisplay::screen(), window) + local;
}
const QSize kLicenceSize(600, 400);
const QSize kSignInSize(600, 300);
// Each field point is a field's corner offset plus (100, 11), so a click lands inside the field
// rather than on its edge. Both are relative to the 600×300 sign-in window.
const QPoint kUserField(362 + 100, 19 + 11);
const QPoint kPasswordField(362 + 100, 52 + 11);

// A person at a screen of its own: what they see is the program under test.
struct AtTheScreen {
    // ready() must have returned true before sees() or signIn() is used.
    PrivateDisplay display;
    FakeInput input;

    // The display starts first because FakeInput opens it by name. A false result from either step
    // makes the tests that need a person skip.
    bool ready() { return display.start() && input.open(display.name()); }
    // Pointing the program's DISPLAY at the private display puts its windows where FakeInput sends
    // clicks and keys.
    void use(QProcessEnvironment &env) const { env.insert(QStringLiteral("DISPLAY"), display.name()); }
    // The window of that title and size is on the screen, centred: what is
    // sent to it from now on reaches it.
    bool sees(const QString &title, QSize size)
    {
        // The expected rectangle is the one a centred window of that size would occupy. A window
        // with the right title but the wrong size or place does not count, which keeps the fixed
        // click points valid.
        return input.waitForWindow(title, QRect(onScreen(size, QPoint(0, 0)), size), kBound);
    }
    // Types into the sign-in window's fields and presses Enter.
    void signIn(const QString &user, const QString &password)
    {
        // Each click moves focus into a field before typing, so the text lands there. Return comes
        // last, after both fields are filled.
        input.click(onScreen(kSignInSize, kUserField));
        input.type(user);
        input.click(onScreen(kSignInSize, kPasswordField));
        input.type(password);
        input.key("Return");
    }
};

// Keeps only the dialog-log lines that start with "window" and a tab, one per window the program
// opened, in opening order.
QStringList windowLines(const ProgramRun &run) { return run.dialogLines().filter(QRegularExpression(QStringLiteral("^window\t"))); }
} // namespace

class TestE2ESignIn : public QObject
{
    Q_OBJECT

    StandinService mService;

    // Starts from the environment programEnvironment builds for this root folder, then lets
    // mService add its own settings so that the program's requests reach it.
    QProcessEnvironment environment(const QTemporaryDir &root)
    {
        QProcessEnvironment env = programEnvironment(root.path());
        mService.applyToProcess(env);
        return env;
    }

    // A program that signed in before: the licence accepted, tokens stored.
    QPair<QString, QString> signedInBefore(const QTemporaryDir &root)
    {
        // The service issues the tokens itself, so it accepts them in the account check. first is
        // the access token and second the refresh token, which is the order storeSecrets expects.
        QPair<QString, QString> tokens = mService.issueTokens();
        storeSecrets(tokens.first, tokens.second);
        // The preferences say the licence was accepted and name the account, so the program skips
        // the licence and sign-in windows.
        writePrefs(root.path(), {{QStringLiteral("eula_agree"), true}, {QStringLiteral("name"), QStringLiteral("Demo Dental Practice")}});
        return tokens;
    }

    // The checks run in this order: the message is shown, then the program exits normally with
    // code 0. The sign-in window must never have opened, because a broken server ends the program
    // instead of asking for the account.
    void expectEndsWithMessage(ProgramRun &run, const QString &text)
    {
        QVERIFY(run.waitForLine(QStringLiteral("message"), text));
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), 0);
        QVERIFY(!windowLines(run).contains(QStringLiteral("window\t") + kSignIn));
    }

    // What the sign-in sent: the main window's version check, made once it
    // opens, is no part of it.
    QList<StandinRequest> accountRequests()
    {
        QList<StandinRequest> log;
        for (const StandinRequest &r : mService.requests()) {
            // Drops the version check by path. Every other request, in whatever order it was
            // received, stays in the log.
            if (r.path != QLatin1String("/api/ztvversion"))
                log << r;
        }
        return log;
    }

private slots:
    // If the service cannot start, the whole suite fails with the service's own error text.
    void initTestCase() { QVERIFY2(mService.start(), qPrintable(mService.lastError())); }

    // The service and the keychain outlive each test, so every test starts with no scripted
    // answers, an empty request log and no stored tokens.
    void init()
    {
        mService.resetScripts();
        mService.clearLog();
        clearSecrets();
    }

    // Leaves the keychain empty after the last test as well.
    void cleanupTestCase() { clearSecrets(); }

    void firstRunShowsTheLicenceThenSignIn()
    {
        QTemporaryDir root;
        QProcessEnvironment env = environment(root);
        {
            ProgramRun run(env);
            run.start();
            // With no preferences in the fresh root, the licence window comes first.
            QVERIFY(run.waitForLine(QStringLiteral("window"), kLicence));
            // The pause gives the program time to open any further window or send any request.
            // Either would fail the next two checks.
            QTest::qWait(300);
            QCOMPARE(windowLines(run).size(), 1);
            QVERIFY(mService.requests().isEmpty());
        }
        // Once accepted (stored), the next start asks for the account.
        writePrefs(root.path(), {{QStringLiteral("eula_agree"), true}});
        // Removes the first run's dialog log. Without this, windowLines for the second run would
        // still list the licence window.
        QFile::remove(env.value(QStringLiteral("KESTROVATV_DIALOG_LOG")));
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignIn));
        QTest::qWait(300);
        // Exactly one window, the sign-in window, and still no request: asking for the account
        // sends nothing until the person signs in.
        QCOMPARE(windowLines(run), QStringList{QStringLiteral("window\t") + kSignIn});
        QVERIFY(mService.requests().isEmpty());
    }

    // A person at the screen: scrolls into the licence, accepts it, types the
    // account and signs in.
    void firstRunThroughLicenceAndSignIn()
    {
        AtTheScreen person;
        if (!person.ready())
            QSKIP("no X server of its own to give input to here");
        QTemporaryDir root;
        QProcessEnvironment env = environment(root);
        person.use(env);
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kLicence));
        QVERIFY(person.sees(kLicence, kLicenceSize));
        // A point near the bottom middle of the 600×400 licence window, where the agree button
        // sits.
        const QPoint agree = onScreen(kLicenceSize, QPoint(300, 375));
        person.input.click(agree); // not available before scrolling
        QTest::qWait(300);
        // Still only the licence window, so the click before scrolling accepted nothing.
        QCOMPARE(windowLines(run).size(), 1);
        // Eight scroll steps over the middle of the licence text.
        person.input.scrollDown(onScreen(kLicenceSize, QPoint(300, 180)), 8);
        // The button comes on at the window's next poll after the scroll,
        // which a loaded machine may take a while to reach: press it until
        // the sign-in window comes (a press on a button that is off does
        // nothing, and the point is off the sign-in window).
        QVERIFY(QTest::qWaitFor([&] {
            person.input.click(agree);
            // Each try waits up to 500 ms for the sign-in window. The outer wait stops after
            // kBound in all.
            return run.waitForLine(QStringLiteral("window"), kSignIn, 500);
        }, kBound));
        QVERIFY(person.sees(kSignIn, kSignInSize));
        // The password holds a space, &, =, + and %, so the grant body below shows how each is
        // form-encoded.
        person.signIn(QStringLiteral("info@practice.example"), QStringLiteral("Open Sesame&=+%"));
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignedIn));
        // The full order of windows: licence, sign-in, connecting, then the signed-in main window.
        QCOMPARE(windowLines(run), (QStringList{QStringLiteral("window\t") + kLicence, QStringLiteral("window\t") + kSignIn,
                                                QStringLiteral("window\t") + kConnecting,
                                                QStringLiteral("window\t") + kSignedIn}));
        QList<StandinRequest> grants = mService.requests(QStringLiteral("/oauth/token"));
        QCOMPARE(grants.size(), 1);
        // The client secret's value is left out of the check. Only the grant type and client id
        // are fixed.
        QVERIFY(grants[0].body.startsWith("grant_type=password&client_id=2&client_secret="));
        // The '@' becomes %40. In the password, the space becomes '+', and &, =, + and % become
        // %26, %3D, %2B and %25. This gives "Open+Sesame%26%3D%2B%25".
        QVERIFY(grants[0].body.endsWith("&username=info%40practice.example&password=Open+Sesame%26%3D%2B%25&scope=*"));
        // The acceptance and the refresh token are written some time after the windows change, so
        // both are waited for rather than read at once.
        QVERIFY(QTest::qWaitFor([&] { return readProgramPrefs(root.path()).value("eula_agree").toBool(); }, kBound));
        QVERIFY(QTest::qWaitFor([] { return secret("refresh_token") != QLatin1String("<none>"); }, kBound));
    }

    void wrongPasswordBringsBackTheSignInWindow()
    {
        AtTheScreen person;
        if (!person.ready())
            QSKIP("no X server of its own to give input to here");
        // Only "right" is accepted for this account, so the first try below fails at the grant.
        mService.setAccount(QStringLiteral("info@practice.example"), QStringLiteral("right"), QStringLiteral("Demo Dental Practice"));
        QTemporaryDir root;
        writePrefs(root.path(), {{QStringLiteral("eula_agree"), true}});
        QProcessEnvironment env = environment(root);
        person.use(env);
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignIn));
        QVERIFY(person.sees(kSignIn, kSignInSize));
        person.signIn(QStringLiteral("info@practice.example"), QStringLiteral("wrong"));
        // A second sign-in line in the log means the window came back after the refused grant.
        QVERIFY(QTest::qWaitFor([&] { return windowLines(run).count(QStringLiteral("window\t") + kSignIn) == 2; }, kBound));
        // A wrong password shows no message, and nothing is stored.
        QVERIFY(run.dialogLines().filter(QRegularExpression(QStringLiteral("^message\t"))).isEmpty());
        QCOMPARE(secret("access_token"), QStringLiteral("<none>"));
        // The same window with the fields as typed: put the right password in.
        QVERIFY(person.sees(kSignIn, kSignInSize));
        person.input.click(onScreen(kSignInSize, kPasswordField));
        // The test relies on this key press followed by typing to leave the field holding just
        // "right". Any leftover text would fail the grant and the wait for the main window.
        person.input.key("a", true);
        person.input.type(QStringLiteral("right"));
        person.input.key("Return");
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignedIn));
        // Two password grants, the wrong one and the right one, with no other token request
        // between them.
        QCOMPARE(mService.requests(QStringLiteral("/oauth/token")).size(), 2);
    }

    void storedTokensOpenTheMainWindow()
    {
        QTemporaryDir root;
        auto tokens = signedInBefore(root);
        ProgramRun run(environment(root));
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignedIn));
        // No licence or sign-in window: stored tokens go straight from the connecting window to
        // the main window.
        QCOMPARE(windowLines(run), (QStringList{QStringLiteral("window\t") + kConnecting, QStringLiteral("window\t") + kSignedIn}));
        QList<StandinRequest> log = accountRequests();
        // The single account request carries the stored access token as a Bearer credential.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].path, QStringLiteral("/api/user-zekutv"));
        QCOMPARE(log[0].header("Authorization"), "Bearer " + tokens.first.toUtf8());
        QList<QByteArray> names = log[0].headerNames();
        // Accept must be present and must come before Authorization in the header order the
        // service received.
        QVERIFY(names.indexOf("Accept") >= 0 && names.indexOf("Accept") < names.indexOf("Authorization"));
        QCOMPARE(secret("access_token"), tokens.first);
        QVERIFY(QTest::qWaitFor([&] { return readProgramPrefs(root.path()).value("name").toString() == QLatin1String("Demo Dental Practice"); }, kBound));
        QFile file(programPrefsFile(root.path()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The access token is kept in the keychain only. Its text never appears in the preferences
        // file.
        QVERIFY(!file.readAll().contains(tokens.first.toUtf8()));
    }

    void expiredAccessTokenIsRefreshedOnce()
    {
        QTemporaryDir root;
        auto tokens = signedInBefore(root);
        // The stored access token is now refused, so the first check fails and a refresh follows.
        // That gives three requests: check, refresh, check.
        mService.expireAccessTokens();
        ProgramRun run(environment(root));
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignedIn));
        QList<StandinRequest> log = accountRequests();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[1].path, QStringLiteral("/oauth/token"));
        QVERIFY(log[1].body.startsWith("grant_type=refresh_token&client_id=2&client_secret="));
        // The refresh token is expected verbatim, with no encoding, which holds for the tokens
        // this service issues.
        QVERIFY(log[1].body.endsWith("&refresh_token=" + tokens.second.toUtf8() + "&scope=*"));
        QCOMPARE(log[1].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The new tokens are the ones sent with the second check, and kept.
        const QByteArray second = log[2].header("Authorization");
        QVERIFY(second != "Bearer " + tokens.first.toUtf8());
        // The new access token reaches the keychain after it was sent, so the test waits until the
        // stored one matches the second check's header.
        QVERIFY(QTest::qWaitFor([&] { return "Bearer " + secret("access_token").toUtf8() == second; }, kBound));
        QVERIFY(QTest::qWaitFor([&] { return secret("refresh_token") != tokens.second; }, kBound));
        QVERIFY(secret("refresh_token") != QLatin1String("<none>"));
    }

    void refusedRefreshClearsTheSignIn()
    {
        QTemporaryDir root;
        signedInBefore(root);
        mService.expireAccessTokens();
        mService.revokeRefreshTokens();
        ProgramRun run(environment(root));
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kSignIn));
        // A short pause, so that a message shown just after the window would still be caught.
        QTest::qWait(200);
        QVERIFY(run.dialogLines().filter(QRegularExpression(QStringLiteral("^message\t"))).isEmpty());
        // Exactly two requests, the failed check and the refused refresh. Nothing is retried.
        QCOMPARE(mService.requests().size(), 2);
        // Both tokens are removed from the keychain.
        QVERIFY(QTest::qWaitFor([] { return secret("access_token") == QLatin1String("<none>"); }, kBound));
        QCOMPARE(secret("refresh_token"), QStringLiteral("<none>"));
        QVERIFY(QTest::qWaitFor([&] {
            QJsonObject p = readProgramPrefs(root.path());
            // The name key stays in the preferences with a null value rather than being removed.
            return p.contains("name") && p.value("name").isNull();
        }, kBound));
        // The program keeps running with the sign-in window open.
        QCOMPARE(run.process().state(), QProcess::Running);
    }

    void brokenServerEndsTheProgram_data()
    {
        QTest::addColumn<bool>("closeConnection");
        QTest::addColumn<QString>("message");
        // An HTTP 500 answer with an HTML page, and a connection closed with no answer. Each row
        // gives the message the program must end with.
        QTest::newRow("html error page") << false << kNotJson;
        QTest::newRow("connection closed") << true << QStringLiteral("Connection closed");
    }

    void brokenServerEndsTheProgram()
    {
        QFETCH(bool, closeConnection);
        QFETCH(QString, message);
        QTemporaryDir root;
        auto tokens = signedInBefore(root);
        if (closeConnection)
            mService.scriptClose("GET", QStringLiteral("/api/user-zekutv"));
        else
            mService.script("GET", QStringLiteral("/api/user-zekutv"), 500,
                            "<!DOCTYPE html><html><head><title>Server Error</title></head><body>500</body></html>");
        ProgramRun run(environment(root));
        run.start();
        expectEndsWithMessage(run, message);
        // A broken server leaves everything stored untouched: both tokens, the name and the
        // licence acceptance.
        QCOMPARE(secret("access_token"), tokens.first);
        QCOMPARE(secret("refresh_token"), tokens.second);
        QCOMPARE(readProgramPrefs(root.path()).value("name").toString(), QStringLiteral("Demo Dental Practice"));
        QVERIFY(readProgramPrefs(root.path()).value("eula_agree").toBool());
    }
};

KTV_TEST_MAIN(TestE2ESignIn, QApplication, Suite::OwnFolders)

#include "tst_e2e_signin.moc"
