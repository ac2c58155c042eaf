// The real program started as a user would: first run, a second copy, a
// copy killed at the wall, bad preferences files, and tokens that live in the
// session keychain across runs.
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "Isolation.h"
#include "ProgramRun.h"
#include "SmallDisk.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "base/ModernPreferences.h"
#include "platform/SecretStore.h"

#include <optional>
#include <qt6keychain/keychain.h>

namespace {
const QString kLicence = QStringLiteral("KestrovaTV End User License Agreement");
const QString kConnecting = QStringLiteral("Connecting to Kestrova...");
const QString kRefusal = QStringLiteral("You cannot have more than one copy of this app running!");


void writePrefs(const QString &root, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(programPrefsFile(root)).path());
    QFile f(programPrefsFile(root));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString keptMessage(const QString &keptAs)
{
    return QStringLiteral("KestrovaTV could not read its saved settings and starts with fresh ones. "
                          "The old settings file was kept as %1.")
        .arg(keptAs);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The session keychain's entries of the program, read and written past the
// store (service "KestrovaTV", the entry's key as given).
template<typename Job> bool rawJob(Job &job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
}

std::optional<QString> rawRead(const QString &key)
{
    QKeychain::ReadPasswordJob job(QStringLiteral("KestrovaTV"));
    job.setKey(key);
    if (!rawJob(job) || job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool rawWrite(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(QStringLiteral("KestrovaTV"));
    job.setKey(key);
    job.setTextData(value);
    return rawJob(job);
}

bool rawRemove(const QString &key)
{
    QKeychain::DeletePasswordJob job(QStringLiteral("KestrovaTV"));
    job.setKey(key);
    return rawJob(job);
}

// Runs this test program in one of its keychain modes with the given environment.
QString keychainTool(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestE2EStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstRunAndASecondCopy()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        ProgramRun first(env);
        first.start();
        QVERIFY(first.waitForLine(QStringLiteral("window"), kLicence));

        // A second copy without a document: refused, ends, touches nothing.
        ProgramRun second(env);
        second.start();
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.dialogLines().contains(QStringLiteral("message\t") + kRefusal));
        QCOMPARE(second.dialogLines().filter(QRegularExpression(QStringLiteral("^window\t"))).size(), 1);
        QVERIFY(!QFile::exists(programPrefsFile(root.path())));

        // A second copy with a document: refused, hands over, and ends by
        // itself once its one-second quit timer ran (never sooner: a bound
        // from below only, which load cannot break).
        ProgramRun third(env);
        QElapsedTimer clock;
        clock.start();
        third.start({root.path() + QStringLiteral("/My Playlist.ktvp")});
        QVERIFY(third.waitForFinished(60000));
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(third.process().exitCode(), 0);
        QCOMPARE(third.dialogLines().filter(kRefusal).size(), 2);
        QVERIFY(first.process().state() == QProcess::Running);

        // Switched off at the wall: the next start takes over the lock.
        first.process().kill();
        first.process().waitForFinished();
        QFile::remove(env.value(QStringLiteral("KESTROVATV_DIALOG_LOG")));
        ProgramRun after(env);
        after.start();
        QVERIFY(after.waitForLine(QStringLiteral("window"), kLicence));
        QVERIFY(!after.dialogLines().contains(QStringLiteral("message\t") + kRefusal));
    }

    void badPreferencesFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray random(2048, '\0');
        for (char &c : random)
            c = char(QRandomGenerator::global()->bounded(256));
        QTest::newRow("random bytes") << random;
        QTest::newRow("array") << QByteArray("[{\"eula_agree\":true}]");
        QByteArray big = "{\"playlist\":\"" + QByteArray(10 * 1024 * 1024, 'a'); // 10 MB, never closed
        QTest::newRow("10 MB") << big;
    }

    void badPreferencesFiles()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        writePrefs(root.path(), content);
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kLicence));
        // Told once, after the first window, where the old file was kept.
        const QString kept = programPrefsFile(root.path()) + QStringLiteral(".bad");
        QVERIFY(run.waitForLine(QStringLiteral("message"), keptMessage(kept)));
        QTest::qWait(500);
        QCOMPARE(run.process().state(), QProcess::Running);
        const QStringList lines = run.dialogLines();
        QCOMPARE(lines.filter(QStringLiteral("could not read its saved settings")).size(), 1);
        QVERIFY(lines.indexOf(QStringLiteral("window\t") + kLicence) <
                lines.indexOf(QStringLiteral("message\t") + keptMessage(kept)));
        QCOMPARE(readFile(kept), content);
    }

    // A FIFO in the file's place: the program starts as with a bad file
    // instead of hanging in open().
    void preferencesFileThatIsAFifo()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        const QString prefs = programPrefsFile(root.path());
        QDir().mkpath(QFileInfo(prefs).path());
        QCOMPARE(::mkfifo(QFile::encodeName(prefs).constData(), 0600), 0);
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kLicence));
        QVERIFY(run.waitForLine(QStringLiteral("message"), keptMessage(prefs + QStringLiteral(".bad"))));
        struct stat kept {};
        QCOMPARE(::lstat(QFile::encodeName(prefs + QStringLiteral(".bad")).constData(), &kept), 0);
        QVERIFY(S_ISFIFO(kept.st_mode));
        QCOMPARE(run.process().state(), QProcess::Running);
    }

    // A bad file that cannot be moved aside (its folder allows no change): the
    // message says so and the file stays as it was.
    void badFileThatCannotBeKept()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        const QString prefs = programPrefsFile(root.path());
        SmallDisk disk(QFileInfo(prefs).path());
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        writePrefs(root.path(), "{\"eula_agree\":tru");
        QVERIFY(disk.makeReadOnly());
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kLicence));
        QVERIFY(run.waitForLine(
            QStringLiteral("message"),
            QStringLiteral("KestrovaTV could not read its saved settings from %1 and starts with fresh ones. That file "
                           "could not be kept aside, so it is left as it is and the settings of this session will "
                           "not be saved.")
                .arg(prefs)));
        QCOMPARE(readFile(prefs), QByteArray("{\"eula_agree\":tru"));
    }

    void fullDiskKeepsThePreferencesAndSaysSo()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        const auto clearKeychain = qScopeGuard([&] { keychainTool(env, {QStringLiteral("--keychain-clear")}); });
        const QByteArray content =
            R"({"eula_agree":true,"access_token":"disk-access","refresh_token":"disk-refresh","name":"Dr. Smile"})";
        SmallDisk disk(QFileInfo(programPrefsFile(root.path())).path());
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        writePrefs(root.path(), content);
        QVERIFY(disk.fill());
        ProgramRun run(env);
        run.start();
        // The service cannot be reached: the program says so and quits,
        // saving on its way out, which the full disk refuses.
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.process().exitCode(), 0);
        const QStringList messages = run.dialogLines().filter(QRegularExpression(QStringLiteral("^message\t")));
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.last(), QStringLiteral("message\tCould not save preferences."));
        QCOMPARE(messages.filter(QStringLiteral("Could not save preferences.")).size(), 1);
        QCOMPARE(readFile(programPrefsFile(root.path())), content);
    }

    void tokensLiveInTheKeychainAcrossRuns()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        const QString access(8192, QLatin1Char('A'));
        const QString refresh = QStringLiteral("refresh-") + QString(8000, QLatin1Char('r'));
        keychainTool(env, {QStringLiteral("--keychain-write"), access, refresh});
        QCOMPARE(keychainTool(env, {QStringLiteral("--keychain-read")}), access + QLatin1Char(' ') + refresh);

        // Written in a form the program never writes, so its own save shows.
        const QByteArray before = "{ \"eula_agree\": true }";
        writePrefs(root.path(), before);
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kConnecting));
        // The service cannot be reached: the program says so and quits,
        // saving its preferences on the way out. The tokens are not in them.
        QVERIFY(run.waitForFinished());
        const QByteArray saved = readFile(programPrefsFile(root.path()));
        QVERIFY2(saved != before, saved.constData());
        QVERIFY(saved.contains("\"eula_agree\":true"));
        QVERIFY(!saved.contains("AAAA") && !saved.contains("refresh-"));
        keychainTool(env, {QStringLiteral("--keychain-clear")});
        QCOMPARE(keychainTool(env, {QStringLiteral("--keychain-read")}), QStringLiteral("- -"));
    }

    // Long tokens are kept in numbered entries, each small enough for one
    // Credential Manager credential (2560 bytes); the program's own entry
    // names the parts and a check of the whole.
    void longTokensAreSplitAndJoined()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        const auto clear = qScopeGuard([&] { keychainTool(env, {QStringLiteral("--keychain-clear")}); });
        const QString access(8192, QLatin1Char('A'));
        keychainTool(env, {QStringLiteral("--keychain-write"), access, QStringLiteral("short-refresh")});

        const std::optional<QString> head = rawRead(QStringLiteral("KestrovaTV/access_token"));
        QVERIFY(head && head->startsWith(QStringLiteral("ktv-parts:11:")));
        QString joined;
        for (int n = 1; n <= 11; ++n) {
            const std::optional<QString> part = rawRead(QStringLiteral("KestrovaTV/access_token/%1").arg(n));
            QVERIFY(part);
            QVERIFY(part->toUtf8().size() <= 2560 && part->size() * 2 <= 2560);
            joined += *part;
        }
        QCOMPARE(joined, access);
        QVERIFY(!rawRead(QStringLiteral("KestrovaTV/access_token/12")));
        QCOMPARE(rawRead(QStringLiteral("KestrovaTV/refresh_token")), std::optional<QString>(QStringLiteral("short-refresh")));
        QVERIFY(!rawRead(QStringLiteral("access_token")));

        // A part of another secret in between: read as no sign-in, not as a wrong token.
        QVERIFY(rawWrite(QStringLiteral("KestrovaTV/access_token/3"), QString(800, QLatin1Char('B'))));
        QCOMPARE(keychainTool(env, {QStringLiteral("--keychain-read")}), QStringLiteral("- short-refresh"));
        QVERIFY(rawWrite(QStringLiteral("KestrovaTV/access_token/3"), QString(800, QLatin1Char('A'))));
        QCOMPARE(keychainTool(env, {QStringLiteral("--keychain-read")}), access + QStringLiteral(" short-refresh"));

        // A shorter token leaves no parts behind; so does clearing.
        keychainTool(env, {QStringLiteral("--keychain-write"), QStringLiteral("now-short"), QString(2000, QLatin1Char('r'))});
        QCOMPARE(rawRead(QStringLiteral("KestrovaTV/access_token")), std::optional<QString>(QStringLiteral("now-short")));
        QVERIFY(!rawRead(QStringLiteral("KestrovaTV/access_token/1")));
        QVERIFY(rawRead(QStringLiteral("KestrovaTV/refresh_token/3")));
        keychainTool(env, {QStringLiteral("--keychain-clear")});
        for (const QString &key : {QStringLiteral("KestrovaTV/access_token"), QStringLiteral("KestrovaTV/refresh_token"),
                                   QStringLiteral("KestrovaTV/refresh_token/1"), QStringLiteral("KestrovaTV/refresh_token/3")})
            QVERIFY2(!rawRead(key), qPrintable(key));
    }

    // Characters outside the BMP are never cut in half between two parts.
    void splitKeepsSurrogatePairsWhole()
    {
        QString secret = QStringLiteral("x");
        while (secret.size() < 3 * KeychainSecretStore::kPartLength)
            secret += QString::fromUtf8("\xF0\x9F\xA6\xB7"); // a tooth, two UTF-16 units
        const QStringList parts = KeychainSecretStore::split(secret);
        QCOMPARE(parts.join(QString()), secret);
        for (const QString &part : parts) {
            QVERIFY(part.size() <= KeychainSecretStore::kPartLength);
            QVERIFY(!part.back().isHighSurrogate());
            QVERIFY(!part.front().isLowSurrogate());
        }
        // And through the real keychain, by a store that knows nothing yet.
        {
            KeychainSecretStore writer;
            writer.write(QStringLiteral("KestrovaTV"), QStringLiteral("access_token"), secret);
            QVERIFY(waitForSecretsSettled(writer));
        }
        KeychainSecretStore reader;
        QCOMPARE(readStoredSecret(reader, QStringLiteral("KestrovaTV"), QStringLiteral("access_token")),
                 std::optional<QString>(secret));
        reader.remove(QStringLiteral("KestrovaTV"), QStringLiteral("access_token"));
        QVERIFY(waitForSecretsSettled(reader));
        QVERIFY(!rawRead(QStringLiteral("KestrovaTV/access_token")));
        QVERIFY(!rawRead(QStringLiteral("KestrovaTV/access_token/1")));
    }

    // A practice signed in before the entries carried the program's name
    // stays signed in: the old entries move to the new ones and go.
    void tokensUnderTheOldKeysMove()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        const auto clear = qScopeGuard([&] {
            keychainTool(env, {QStringLiteral("--keychain-clear")});
            rawRemove(QStringLiteral("access_token"));
            rawRemove(QStringLiteral("refresh_token"));
        });
        QVERIFY(rawWrite(QStringLiteral("access_token"), QStringLiteral("old-access")));
        QVERIFY(rawWrite(QStringLiteral("refresh_token"), QStringLiteral("old-refresh")));
        writePrefs(root.path(), R"({"eula_agree":true})");
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kConnecting));
        QVERIFY(run.waitForFinished()); // the service cannot be reached
        QCOMPARE(rawRead(QStringLiteral("KestrovaTV/access_token")), std::optional<QString>(QStringLiteral("old-access")));
        QCOMPARE(rawRead(QStringLiteral("KestrovaTV/refresh_token")), std::optional<QString>(QStringLiteral("old-refresh")));
        QVERIFY(!rawRead(QStringLiteral("access_token")));
        QVERIFY(!rawRead(QStringLiteral("refresh_token")));
        QCOMPARE(keychainTool(env, {QStringLiteral("--keychain-read")}), QStringLiteral("old-access old-refresh"));
    }

    // The service renews the sign-in and then fails the account check: the
    // program stores the new tokens and quits right after. They are in the
    // keychain once it has ended.
    void tokensStoredJustBeforeTheQuitReachTheKeychain()
    {
        StandinService service;
        QVERIFY2(service.start(), qPrintable(service.lastError()));
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        service.applyToProcess(env);
        const auto clear = qScopeGuard([&] { keychainTool(env, {QStringLiteral("--keychain-clear")}); });
        const QPair<QString, QString> old = service.issueTokens();
        keychainTool(env, {QStringLiteral("--keychain-write"), old.first, old.second});
        service.expireAccessTokens();
        service.script("GET", QStringLiteral("/api/user-zekutv"), 401, R"({"error":"Unauthenticated."})", 0, 1);
        service.script("GET", QStringLiteral("/api/user-zekutv"), 500, "<html><body>500</body></html>");
        writePrefs(root.path(), R"({"eula_agree":true})");
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.process().exitCode(), 0);
        const QList<StandinRequest> checks = service.requests(QStringLiteral("/api/user-zekutv"));
        QCOMPARE(checks.size(), 2);
        QCOMPARE(service.requests(QStringLiteral("/oauth/token")).size(), 1);
        const QByteArray renewed = checks.at(1).header("Authorization");
        QVERIFY(renewed.startsWith("Bearer ") && renewed != "Bearer " + old.first.toUtf8());
        const QStringList stored = keychainTool(env, {QStringLiteral("--keychain-read")}).split(QLatin1Char(' '));
        QCOMPARE(stored.size(), 2);
        QCOMPARE("Bearer " + stored.at(0).toUtf8(), renewed);
        QVERIFY(stored.at(1) != old.second && stored.at(1) != QLatin1String("-"));
    }

    void tokensInAnOldFileMoveToTheKeychain()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        keychainTool(env, {QStringLiteral("--keychain-clear")});
        writePrefs(root.path(), R"({"eula_agree":true,"access_token":"file-access","refresh_token":"file-refresh","name":"Dr. Smile"})");
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kConnecting));
        // Soon after the load the file no longer holds them; the rest stays.
        QVERIFY(QTest::qWaitFor([&] { return !readFile(programPrefsFile(root.path())).contains("file-access"); }, 20000));
        QByteArray file = readFile(programPrefsFile(root.path()));
        QVERIFY(!file.contains("file-refresh"));
        QVERIFY(file.contains("Dr. Smile"));
        // The service cannot be reached, so the program ends by itself; its
        // way out lets the keychain writes finish.
        QVERIFY(run.waitForFinished());
        QCOMPARE(keychainTool(env, {QStringLiteral("--keychain-read")}), QStringLiteral("file-access file-refresh"));
        keychainTool(env, {QStringLiteral("--keychain-clear")});
    }
};

// Keychain modes: the store of the program with the real keychain, in a
// process of its own, as another run of the program would use it.
static int keychainMode(const QStringList &args)
{
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    loadPreferences(prefs);
    const QString a = QStringLiteral("access_token"), r = QStringLiteral("refresh_token");
    if (args.at(1) == QLatin1String("--keychain-write")) {
        prefs->Set(a, args.at(2));
        prefs->Set(r, args.at(3));
    } else if (args.at(1) == QLatin1String("--keychain-clear")) {
        prefs->Set(a, QVariant());
        prefs->Set(r, QVariant());
    } else {
        QVariant va = prefs->Get(a), vr = prefs->Get(r);
        printf("%s %s\n", va.isValid() ? qPrintable(va.toString()) : "-", vr.isValid() ? qPrintable(vr.toString()) : "-");
    }
    waitForSecretsSettled(SecretStore::instance(), 10000);
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]).startsWith("--keychain-")) {
        QCoreApplication app(argc, argv);
        return keychainMode(app.arguments());
    }
    isolateTestProcess();
    QApplication app(argc, argv);
    TestE2EStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_startup.moc"
