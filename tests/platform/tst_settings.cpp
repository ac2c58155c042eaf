// Deployment settings and the hand-off listener's retry: the file's lines
// are read as written, a missing setting or a bad line stops the program
// with its name, the environment overrides the file, and a listener that
// cannot listen retries at a calm pace; the sender's check of whose the
// listener is.
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "Isolation.h"
#include "ProgramRun.h"
#include "SuiteMain.h"
#include "platform/HandoffSocket.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

namespace {
const char *kAllKeys[] = {"service_host", "asset_host", "maker_web_host", "support_url", "facebook_url",
                          "twitter_url", "instagram_url", "video_host", "video_domain", "video_short_host",
                          "client_id", "client_secret"};

// A settings file: first the given lines, then every key but leaveOut.
QString writeConf(const QDir &dir, const QString &leaveOut, const QByteArray &head = QByteArray(),
                  bool crlf = false)
{
    QString path = dir.filePath(QStringLiteral("kestrovatv.conf"));
    QByteArray text = head;
    for (const char *key : kAllKeys) {
        if (leaveOut != QLatin1String(key))
            text += QByteArray(key) + "=value-of-" + key + "\n";
    }
    if (crlf)
        text.replace("\n", "\r\n");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

void clearOverrides()
{
    for (int k = 0; k < Settings::KeyCount; ++k)
        qunsetenv(Settings::envName(Settings::Key(k)).toLatin1().constData());
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void missingSettingIsNamed_data()
    {
        QTest::addColumn<QString>("leaveOut");
        QTest::addColumn<QString>("env");
        QTest::newRow("service host") << "service_host" << "KESTROVATV_SERVICE_HOST";
        QTest::newRow("client secret") << "client_secret" << "KESTROVATV_CLIENT_SECRET";
        QTest::newRow("short video host") << "video_short_host" << "KESTROVATV_VIDEO_SHORT_HOST";
    }

    void missingSettingIsNamed()
    {
        QFETCH(QString, leaveOut);
        QFETCH(QString, env);
        clearOverrides();
        QTemporaryDir dir;
        QString missing;
        QVERIFY(!Settings::load(&missing, writeConf(QDir(dir.path()), leaveOut)));
        QVERIFY2(missing.contains(leaveOut) && missing.contains(env), qPrintable(missing));
        // The environment fills the gap.
        qputenv(env.toLatin1().constData(), "localhost:8443");
        QVERIFY(Settings::load(&missing, writeConf(QDir(dir.path()), leaveOut)));
        qunsetenv(env.toLatin1().constData());
    }

    // Each line as written: the value is the rest of the line after the
    // first "=", trimmed, with no character of it taken as syntax.
    void linesAreReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("secret");
        QTest::newRow("syntax characters in a secret")
            << QByteArray("client_secret = a;b\\c,d#e=f\"g'h %i\n") << false << "a;b\\c,d#e=f\"g'h %i";
        QTest::newRow("blanks around, blanks inside kept") << QByteArray("  client_secret\t=  two  words \t\n") << false
                                                          << "two  words";
        QTest::newRow("no blanks") << QByteArray("client_secret=x\n") << false << "x";
        QTest::newRow("quotes are part of the value") << QByteArray("client_secret = \"q\"\n") << false << "\"q\"";
        QTest::newRow("CR LF line ends") << QByteArray("client_secret = s;1\n") << true << "s;1";
        QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF" "client_secret = s\n") << false << "s";
        QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF" "# first\nclient_secret = s\n") << true << "s";
        QTest::newRow("comments and blank lines")
            << QByteArray("# client_secret = not this\n\n   \n   # client_secret = nor this\nclient_secret = this\n")
            << false << "this";
        QTest::newRow("a # after the start is part of the value") << QByteArray("client_secret = abc # def\n") << false
                                                                << "abc # def";
        QTest::newRow("a ; line start is no comment") << QByteArray("client_secret = ;abc\n") << false << ";abc";
        QTest::newRow("UTF-8") << QByteArray("client_secret = Zahnärzte\n") << false << QStringLiteral("Zahnärzte");
        QTest::newRow("last line without a line end") << QByteArray() << false << "value-of-client_secret";
    }

    void linesAreReadAsWritten()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, crlf);
        QFETCH(QString, secret);
        clearOverrides();
        QTemporaryDir dir;
        QString path = writeConf(QDir(dir.path()), head.isEmpty() ? QString() : QStringLiteral("client_secret"), head, crlf);
        if (head.isEmpty()) { // cut the final line end
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray all = f.readAll();
            QVERIFY(all.endsWith('\n'));
            f.resize(all.size() - 1);
        }
        QString problem;
        QVERIFY2(Settings::load(&problem, path), qPrintable(problem));
        QCOMPARE(Settings::clientSecret(), secret);
        QCOMPARE(Settings::serviceHost(), QStringLiteral("value-of-service_host"));
        QCOMPARE(Settings::value(Settings::VideoShortHost), QStringLiteral("value-of-video_short_host"));
    }

    // A line the program cannot take stops it, naming the file and the line
    // (and never repeating a line that may hold the secret).
    void badLinesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("unknown key") << QByteArray("# hosts\nservce_host = h\n") << QStringList{"line 2", "\"servce_host\""};
        QTest::newRow("key in another case") << QByteArray("Client_Secret = s\n") << QStringList{"line 1", "Client_Secret"};
        QTest::newRow("line without =") << QByteArray("\n\nclient_secret Rq3Zt8\n") << QStringList{"line 3", "\"=\""};
        QTest::newRow("old ; comment") << QByteArray("; the hosts\n") << QStringList{"line 1", "\"=\""};
        QTest::newRow("INI section") << QByteArray("[General]\n") << QStringList{"line 1", "\"=\""};
        QTest::newRow("no key") << QByteArray("client_secret = s\n = x\n") << QStringList{"line 2", "\"\""};
        QTest::newRow("a key twice") << QByteArray("client_secret = s\n#\nclient_secret = t\n")
                                     << QStringList{"line 3", "client_secret", "line 1"};
        QTest::newRow("not UTF-8") << QByteArray("client_secret = \xE9" "t\xE9\n") << QStringList{"UTF-8"};
    }

    void badLinesAreNamed()
    {
        QFETCH(QByteArray, head);
        QFETCH(QStringList, says);
        clearOverrides();
        QTemporaryDir dir;
        QString path = writeConf(QDir(dir.path()), QStringLiteral("client_secret"), head);
        QString problem;
        QVERIFY(!Settings::load(&problem, path));
        QVERIFY2(problem.startsWith(path), qPrintable(problem));
        for (const QString &part : says)
            QVERIFY2(problem.contains(part), qPrintable(problem + QStringLiteral(" / ") + part));
        QVERIFY2(!problem.contains(QLatin1String("Rq3Zt8")), qPrintable(problem));
        // The environment cannot paper over a bad file.
        qputenv("KESTROVATV_CLIENT_SECRET", "s");
        QVERIFY(!Settings::load(&problem, path));
        clearOverrides();
    }

    // Only a regular file of a sane size is read.
    void onlyARegularFileIsRead()
    {
        clearOverrides();
        QTemporaryDir dir;
        QString problem;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kestrovatv.conf")));
        QVERIFY(!Settings::load(&problem, dir.filePath(QStringLiteral("kestrovatv.conf"))));
        QVERIFY2(problem.contains(QLatin1String("not a regular file")), qPrintable(problem));
        QTemporaryDir big;
        QString path = writeConf(QDir(big.path()), QString(), "#" + QByteArray(70 * 1024, 'x') + "\n");
        QVERIFY(!Settings::load(&problem, path));
        QVERIFY2(problem.contains(QLatin1String("larger")), qPrintable(problem));
    }

    // An empty value is a missing setting, as if the line were not there.
    void emptyValueIsMissing()
    {
        clearOverrides();
        QTemporaryDir dir;
        QString problem;
        QVERIFY(!Settings::load(&problem, writeConf(QDir(dir.path()), QStringLiteral("client_secret"), "client_secret =  \n")));
        QVERIFY2(problem.contains(QLatin1String("client_secret")) && problem.contains(QLatin1String("missing")),
                 qPrintable(problem));
    }

    void environmentOverridesTheFile()
    {
        clearOverrides();
        QTemporaryDir dir;
        qputenv("KESTROVATV_SERVICE_HOST", "localhost:8443");
        QVERIFY(Settings::load(nullptr, writeConf(QDir(dir.path()), QString())));
        QCOMPARE(Settings::serviceHost(), QStringLiteral("localhost:8443"));
        QCOMPARE(Settings::assetHost(), QStringLiteral("value-of-asset_host"));
        QCOMPARE(Settings::clientId(), QStringLiteral("value-of-client_id"));
        clearOverrides();
    }

    void shippedFileHoldsEverySettingAndNoRealVendorHost()
    {
        clearOverrides();
        QString missing;
        QVERIFY2(Settings::load(&missing, QStringLiteral(KTV_SOURCE_DIR "/config/kestrovatv.conf")), qPrintable(missing));
        for (Settings::Key k : {Settings::ServiceHost, Settings::AssetHost, Settings::MakerWebHost})
            QVERIFY(Settings::value(k).endsWith(QLatin1String(".example")));
        QCOMPARE(Settings::clientId(), QStringLiteral("2"));
        QCOMPARE(Settings::value(Settings::VideoHost), QStringLiteral("www.youtube.com"));
        QCOMPARE(Settings::value(Settings::VideoShortHost), QStringLiteral("youtu.be"));
        QCOMPARE(Settings::value(Settings::SupportUrl), QStringLiteral("https://www.kestrova.example/help"));
        QCOMPARE(Settings::clientSecret(), QStringLiteral("Rq3Zt8Wm1Kd5Xb7Hv2Lp9Ns4Jc6Fy0Ge8Ua3Ti5E"));
    }

    // The real program without its settings file beside it, or with a bad
    // line in it, stops and says why; it opens no window.
    void programWithoutUsableSettingsStops_data()
    {
        QTest::addColumn<QByteArray>("head"); // null: no file
        QTest::addColumn<QStringList>("says"); // "%1" stands for the file
        QTest::newRow("no file") << QByteArray() << QStringList{"the setting service_host (KESTROVATV_SERVICE_HOST in %1) is missing."};
        QTest::newRow("bad line") << QByteArray("# deployment\nservice_host: h\n") << QStringList{"%1, line 2: "};
    }

    void programWithoutUsableSettingsStops()
    {
        QFETCH(QByteArray, head);
        QFETCH(QStringList, says);
        QTemporaryDir root;
        QString copy = root.filePath(QStringLiteral("kestrovatv"));
        QVERIFY(QFile::copy(QStringLiteral(KTV_PROGRAM), copy));
        QProcessEnvironment env = programEnvironment(root.path());
        for (int k = 0; k < Settings::KeyCount; ++k)
            env.remove(Settings::envName(Settings::Key(k)));
        QString conf = root.filePath(QStringLiteral("kestrovatv.conf"));
        if (!head.isNull())
            writeConf(QDir(root.path()), QString(), head);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(copy, {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QFile log(env.value(QStringLiteral("KESTROVATV_DIALOG_LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(log.readAll());
        for (const QString &part : says)
            QVERIFY2(text.contains(QStringLiteral("message\tKestrovaTV cannot start: ") + part.arg(conf)), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("window\t")));
    }

    // A listen that fails is tried again after a pause, not at once and not in
    // a busy loop, and succeeds once the obstacle is gone.
    void failedListenRetriesWithAPause()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HandoffListener listener(blocker.fileName() + QStringLiteral("/endpoint"));
        QElapsedTimer since;
        since.start();
        listener.listen();
        QVERIFY(!listener.isListening());
        QCOMPARE(listener.listenAttempts(), 1);
        // Nothing is retried on the next turns of the event loop: a retry
        // waits for a pause to go by (which a stalled machine may let pass;
        // a coarse timer may fire up to 5% early).
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(listener.listenAttempts() == 1 || since.elapsed() >= HandoffListener::kRetryPauseMs * 9 / 10,
                 qPrintable(QStringLiteral("%1 tries in %2 ms").arg(listener.listenAttempts()).arg(since.elapsed())));
        QVERIFY(QTest::qWaitFor([&] { return listener.listenAttempts() >= 4; }, 20000));
        // A timer never fires early, so however slow the machine, there are
        // never more tries than pauses gone by (with room to spare).
        const qint64 pauses = since.elapsed() / (HandoffListener::kRetryPauseMs / 2);
        QVERIFY2(listener.listenAttempts() <= 2 + pauses,
                 qPrintable(QStringLiteral("%1 tries in %2 ms").arg(listener.listenAttempts()).arg(since.elapsed())));
        QVERIFY(blocker.remove());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("not-a-folder")));
        QVERIFY(QTest::qWaitFor([&] { return listener.isListening(); }, 20000));
    }

    // Whose end a sender accepts: only one known to be this user's.
    void sameUserComparison_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same uid") << "1000" << "1000" << true;
        QTest::newRow("root's end, user's copy") << "0" << "1000" << false;
        QTest::newRow("user's end, root's copy") << "1000" << "0" << false;
        QTest::newRow("uid that starts alike") << "10001" << "1000" << false;
        QTest::newRow("end not told") << "" << "1000" << false;
        QTest::newRow("nothing known") << "" << "" << false;
        QTest::newRow("same SID") << "S-1-5-21-11-22-33-1001" << "S-1-5-21-11-22-33-1001" << true;
        QTest::newRow("other SID") << "S-1-5-21-11-22-33-1002" << "S-1-5-21-11-22-33-1001" << false;
    }

    void sameUserComparison()
    {
        QFETCH(QString, peer);
        QFETCH(QString, own);
        QFETCH(bool, accepted);
        QCOMPARE(HandoffSocket::sameUser(peer, own), accepted);
    }

    // Over a real socket: both ends of a channel this user listens on are
    // told as this user, and the message goes through.
    void aListenerOfThisUserGetsTheMessage()
    {
        QTemporaryDir dir;
        const QString endpoint = dir.filePath(QStringLiteral("endpoint"));
        QCOMPARE(HandoffSocket::currentUser(), QString::number(::getuid()));
        HandoffListener listener(endpoint);
        listener.listen();
        QVERIFY(listener.isListening());
        QList<QByteArray> received;
        connect(&listener, &HandoffListener::messageReceived, this, [&](const QByteArray &m) { received << m; });

        QLocalSocket probe;
        probe.connectToServer(endpoint);
        QVERIFY(probe.waitForConnected(20000));
        QString why;
        QCOMPARE(HandoffSocket::peerUser(probe.socketDescriptor(), &why), QString::number(::getuid()));
        QVERIFY(why.isEmpty());
        probe.abort();
        QVERIFY(HandoffSocket::peerUser(probe.socketDescriptor(), &why).isEmpty());
        QVERIFY(!why.isEmpty());

        QStringList logged;
        SystemLog::setSinkForTests([&](int, const QString &text) { logged << text; });
        const auto sink = qScopeGuard([] { SystemLog::setSinkForTests({}); });
        {
            HandoffSender sender;
            QVERIFY(sender.send(endpoint, "/home/dr/Front Desk.ktvp"));
        }
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }, 20000));
        QCOMPARE(received, QList<QByteArray>{"/home/dr/Front Desk.ktvp"});
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
    }
};

KTV_TEST_MAIN(TestSettings, QApplication, Suite::OwnFolders)

#include "tst_settings.moc"
