// scripts/run.sh as the README gives it, on a machine that never trusted the
// stand-in service: it builds, starts the stand-in and the program against it
// and trusts the stand-in's CA for the run only. A signed-in practice presses
// Play on a playlist of every kind (own file, education, YouTube, greeting,
// promotion) and sees each on the screen in turn, streamed from the stand-in;
// the YouTube picker's title lookup is answered by the stand-in. When the run
// ends (SIGTERM, Ctrl+C, a closed terminal) the system's bundle is as it was
// and the web view's database holds no entry of the run.
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "FakeInput.h"
#include "Isolation.h"
#include "PlaybackFixture.h"
#include "ProgramRun.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "SuiteMain.h"

using namespace PlaybackFixture;

namespace {
// Bounds for a loaded machine, not expectations.
constexpr int kBound = 30000;
// A row's turn: on a loaded machine a YouTube page may take longer than its
// ten seconds to start and is passed over until the next round of the loop.
constexpr int kRowBound = 150000;
// run.sh checks the build first (up to date here) and then starts the stand-in.
constexpr int kStartBound = 240000;
const QString kMainTitle = QStringLiteral("KestrovaTV for Demo Dental Practice");
const QString kPickerTitle = QStringLiteral("YouTube Video Selector");
const QString kAccessToken = QStringLiteral("run-e2e-access");
const QString kRefreshToken = QStringLiteral("run-e2e-refresh");
const QString kBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

// The bundle without any process's marked block: what it is when no run or
// test trusts anything (tests beside this one may add blocks of their own).
QByteArray withoutMarkedBlocks(const QByteArray &bundle)
{
    static const QRegularExpression block(QStringLiteral("# kestrovatv-test-ca (\\d+) begin\\n.*?# kestrovatv-test-ca \\1 end\\n"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return QString::fromLatin1(bundle).remove(block).toLatin1();
}

QByteArray blockOf(qint64 pid, const QByteArray &pem)
{
    const QByteArray mark = "# kestrovatv-test-ca " + QByteArray::number(pid);
    return mark + " begin\n" + pem.trimmed() + "\n" + mark + " end\n";
}

// The nicknames in the web view's database of that HOME (certutil -L).
QStringList nssNicknames(const QString &home)
{
    QProcess certutil;
    certutil.start(QStringLiteral("certutil"), {QStringLiteral("-L"), QStringLiteral("-d"), QStringLiteral("sql:") + home + QStringLiteral("/.pki/nssdb")});
    if (!certutil.waitForFinished(kBound))
        return {QStringLiteral("(certutil did not answer)")};
    QStringList names;
    static const QRegularExpression entry(QStringLiteral("^(\\S+)\\s+\\S*,\\S*,\\S*\\s*$"));
    for (const QString &line : QString::fromLocal8Bit(certutil.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

QString nickname(qint64 pid) { return QStringLiteral("kestrovatv-run-ca-%1").arg(pid); }

// A process id no process can have (above the system's largest): the owner
// of entries whose run was killed outright.
qint64 endedPid() { return readAll(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toLongLong() + 1; }

// What a practice's terminal on its desktop holds, taken from this test's
// environment (the test environment's daemons stand in for the desktop's).
// Kept: PATH, the user's names, language and terminal; HOME (a fresh one:
// the folders of XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_STATE_HOME are left to their defaults under it); XDG_RUNTIME_DIR, as a
// login session sets it; DISPLAY and XAUTHORITY, the desktop's screen;
// DBUS_SESSION_BUS_ADDRESS, the session's bus with its keyring;
// PULSE_RUNTIME_PATH, where the session's sound server listens; and
// KESTROVATV_DIALOG_LOG, through which the test reads which windows the
// program shows. Left out, because run.sh and the program need none of them:
// - QTWEBENGINE_DISABLE_SANDBOX: as root the program itself runs its web
//   views without the sandbox; a normal user keeps it;
// - QT_QPA_PLATFORM=xcb (CTest's): with DISPLAY set Qt takes the X display;
// - KTV_ENV_ROOT and KTV_TEST_ENV_INNER (the test environment's own);
// - TMPDIR: a terminal has none, the program uses /tmp;
// - KESTROVATV_VIDEO_PATH and the KESTROVATV_* hosts and anchors: run.sh
//   points the program at its stand-in itself.
QProcessEnvironment terminalEnvironment(const QProcessEnvironment &test)
{
    QProcessEnvironment env;
    for (const char *name : {"PATH", "USER", "LOGNAME", "SHELL", "LANG", "LANGUAGE", "LC_ALL", "TERM", "HOME",
                             "XDG_RUNTIME_DIR", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                             "PULSE_RUNTIME_PATH", "KESTROVATV_DIALOG_LOG"}) {
        const QString key = QString::fromLatin1(name);
        if (test.contains(key))
            env.insert(key, test.value(key));
    }
    return env;
}

// scripts/run.sh started as a practice starts it, in a HOME of its own.
class RunCommand
{
public:
    explicit RunCommand(const QString &playlist)
    {
        env = terminalEnvironment(programEnvironment(root.path()));
        home = env.value(QStringLiteral("HOME"));
        standinDir = home + QStringLiteral("/.cache/kestrovatv-standin");
        // Signed in before: the stand-in keeps the tokens it issued in its
        // state file, the program in its preferences.
        const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 86400;
        const QJsonObject state{{QStringLiteral("access_tokens"), QJsonObject{{kAccessToken, expiry}}},
                                {QStringLiteral("refresh_tokens"), QJsonArray{kRefreshToken}}};
        prepared = writeAll(home + QStringLiteral("/.local/state/kestrovatv-standin/tokens.json"),
                            QJsonDocument(state).toJson()) &&
                   writeProgramPrefs(root.path(), {{QStringLiteral("eula_agree"), true},
                                                   {QStringLiteral("access_token"), kAccessToken},
                                                   {QStringLiteral("refresh_token"), kRefreshToken},
                                                   {QStringLiteral("playlist"), playlist},
                                                   {QStringLiteral("winLeft"), 100},
                                                   {QStringLiteral("winTop"), 80},
                                                   {QStringLiteral("winWidth"), 1200},
                                                   {QStringLiteral("winHeight"), 600}});
    }
    ~RunCommand()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(kBound);
        }
    }

    void start()
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(root.filePath(QStringLiteral("run.log")));
        process.start(QStringLiteral("bash"), {QStringLiteral(KTV_SOURCE_DIR "/scripts/run.sh")});
        process.waitForStarted(kBound);
        pid = process.processId();
    }
    // Until the program's main window is up; false when run.sh ends first.
    bool waitForMainWindow()
    {
        const ProgramRun log(env);
        const QString line = QStringLiteral("window\t") + kMainTitle;
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || log.dialogLines().contains(line); },
                               kStartBound) &&
               process.state() == QProcess::Running;
    }
    QString output() const { return QString::fromLocal8Bit(readAll(root.filePath(QStringLiteral("run.log")))); }
    QByteArray ca() const { return readAll(standinDir + QStringLiteral("/ca.pem")); }

    QTemporaryDir root;
    QProcessEnvironment env;
    QString home;
    QString standinDir;
    bool prepared = false;
    QProcess process;
    qint64 pid = 0;
};
} // namespace

class TestE2ERun : public QObject
{
    Q_OBJECT

    QTemporaryDir mClips;
    FakeInput mInput;
    QByteArray mBundleBefore;

    // While the run lasts, the bundle holds the run's block with the
    // stand-in's CA and the web view's database its nickname.
    void verifyTrusted(const RunCommand &run)
    {
        const QByteArray ca = run.ca();
        QVERIFY(ca.contains("-----BEGIN CERTIFICATE-----"));
        QVERIFY2(readAll(kBundle).contains(blockOf(run.pid, ca)), qPrintable(run.output()));
        QVERIFY2(nssNicknames(run.home).contains(nickname(run.pid)), qPrintable(nssNicknames(run.home).join(QLatin1Char(' '))));
    }

    // After the run: the bundle is as before it, the database holds no entry
    // of a run, and the program's window and the stand-in are gone.
    void verifyTakenOut(const RunCommand &run)
    {
        const QByteArray bundle = readAll(kBundle);
        QVERIFY(!bundle.contains("# kestrovatv-test-ca " + QByteArray::number(run.pid) + " begin"));
        QVERIFY(!bundle.contains(run.ca().trimmed()));
        QVERIFY(withoutMarkedBlocks(bundle) == mBundleBefore);
        const QStringList names = nssNicknames(run.home);
        QVERIFY2(names.filter(QStringLiteral("kestrovatv-run-ca-")).isEmpty(), qPrintable(names.join(QLatin1Char(' '))));
        QVERIFY(mInput.windowRect(kMainTitle).isNull());
        StandinService standin;
        QVERIFY(standin.attach(run.standinDir));
        QCOMPARE(standin.control("GET", QStringLiteral("/_standin/log"), {}), 0);
    }

private slots:
    void initTestCase()
    {
        if (QDir(QStringLiteral(KTV_SOURCE_DIR "/build")).canonicalPath() != QDir(QStringLiteral(KTV_BINARY_DIR)).canonicalPath())
            QSKIP("run.sh builds and runs build/ of the sources; this test is built elsewhere");
        QVERIFY(mInput.open());
        QVERIFY(QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots")));
        mBundleBefore = withoutMarkedBlocks(readAll(kBundle));
        QVERIFY(mBundleBefore.contains("-----BEGIN CERTIFICATE-----"));
    }

    void everyKindPlaysAndThePickerAsksTheStandin()
    {
        // One row per kind, each a colour of its own (the service's slugs
        // name theirs; the YouTube page plays its clip 4 s, then ends).
        struct Row {
            QString kind, source, title;
            QColor colour;
            QString request; // what the stand-in is asked for the row, by path
        };
        const QString clip = makeClip(mClips.path(), QStringLiteral("own-red.mp4"), QColor(220, 0, 0), 3.0, 320, 180);
        QVERIFY(!clip.isEmpty());
        const QList<Row> rows{
            {QStringLiteral("0"), urlForm(clip), QStringLiteral("own-red.mp4"), QColor(220, 0, 0), QString()},
            {QStringLiteral("1"), QStringLiteral("crowns-bridges-green"), QStringLiteral("Crowns && Bridges"), QColor(0, 255, 0),
             QStringLiteral("/crowns-bridges-green.mp4")},
            {QStringLiteral("2"), QStringLiteral("tube-yellow-end4"), QStringLiteral("Tube"), QColor(255, 255, 0),
             QStringLiteral("/media/ffff00.webm")},
            {QStringLiteral("3"), QStringLiteral("new-year-cyan"), QStringLiteral("Happy New Year"), QColor(0, 255, 255),
             QStringLiteral("/new-year-cyan.mp4")},
            {QStringLiteral("3"), QStringLiteral("whitening-offer-purple"), QStringLiteral("Spring Whitening Offer"),
             QColor(128, 0, 255), QStringLiteral("/whitening-offer-purple.mp4")},
        };
        QStringList lines, colours;
        QList<QColor> shades;
        for (const Row &r : rows) {
            lines << QStringList{r.kind, r.source, QString(), r.title, QStringLiteral("100")}.join(QLatin1Char('\t'));
            colours << r.colour.name();
            shades << r.colour;
        }
        const QString playlist = lines.join(QLatin1Char('\n'));
        RunCommand run(playlist);
        QVERIFY(run.prepared);
        run.start();
        QVERIFY2(run.waitForMainWindow(), qPrintable(run.output()));
        StandinService service;
        QVERIFY2(service.attach(run.standinDir), qPrintable(service.lastError()));
        verifyTrusted(run);
        if (QTest::currentTestFailed())
            return;
        const QRect main = mInput.windowRect(kMainTitle, kBound);
        QVERIFY(main.isValid() && main.width() == 1200 && main.height() >= 600);

        // Play: each row in order, full screen; a service row's request
        // reaches the stand-in, then its picture is on the screen.
        ColourLog seen(shades);
        QVERIFY(QTest::qWaitFor([&] { return !near(centreColour(screen()), Qt::black, 10); }, kBound));
        QVERIFY(mInput.clickFromBottomRight(kMainTitle, 36, 36));
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            if (!r.request.isEmpty()) {
                QVERIFY2(QTest::qWaitFor([&] {
                    seen.look(centreColour(screen()));
                    for (const StandinRequest &q : service.requests())
                        if (q.path.section(QLatin1Char('?'), 0, 0).endsWith(r.request))
                            return true;
                    return false;
                }, kRowBound), qPrintable(QStringLiteral("row %1: no request %2; showed %3").arg(i).arg(r.request, seen.seen.join(QLatin1Char(' ')))));
            }
            QVERIFY2(QTest::qWaitFor([&] {
                seen.look(centreColour(screen()));
                return seen.seen.contains(r.colour.name());
            }, kRowBound), qPrintable(QStringLiteral("row %1 not on the screen; showed %2, now %3\n%4")
                                     .arg(i).arg(seen.seen.join(QLatin1Char(' ')), centreColour(screen()).name(), run.output())));
            if (i == 2)
                screen().save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_run_youtube.png"));
        }
        QVERIFY2(inLoopOrder(seen.seen, colours),
                 qPrintable(QStringLiteral("showed %1; YouTube page asked %2 times")
                                .arg(seen.seen.join(QLatin1Char(' ')))
                                .arg(service.requests(QStringLiteral("/youtube/tube-yellow-end4/100")).size())));

        // Escape, as a person presses it at the TV: the main window comes back
        // where it was. A tap the program missed is tapped again.
        mInput.moveTo(QPoint(960, 540));
        QVERIFY(QTest::qWaitFor([&] {
            mInput.key("Escape");
            return mInput.windowRect(kMainTitle, 3000) == main;
        }, kBound));
        service.clearLog();
        const QPoint content(main.left(), main.bottom() + 1 - 600);
        const ProgramRun log(run.env);
        QVERIFY(QTest::qWaitFor([&] {
            mInput.click(content + QPoint(132, 292));
            return log.waitForLine(QStringLiteral("window"), kPickerTitle, 2000);
        }, kBound));
        const QRect picker = mInput.windowRect(kPickerTitle, kBound);
        QVERIFY(picker.isValid());
        QGuiApplication::clipboard()->setText(QStringLiteral("https://www.youtube.com/watch?v=abc"));
        mInput.click(picker.topLeft() + QPoint(36 + 185, 68 + 11));
        QTest::qWait(200);
        mInput.key("v", true);
        QVERIFY(QTest::qWaitFor([&] { return !service.requests(QStringLiteral("/oembed")).isEmpty(); }, kBound));
        QCOMPARE(service.requests(QStringLiteral("/oembed")).first().path,
                 QStringLiteral("/oembed?url=www.youtube.com/watch%3Fv%3Dabc&format=json"));
        // OK takes effect once the answer is in; until then a press does nothing.
        QVERIFY(QTest::qWaitFor([&] {
            mInput.click(picker.topLeft() + QPoint(326 + 40, 102 + 10));
            return QTest::qWaitFor([&] { return mInput.windowRect(kPickerTitle).isNull(); }, 3000);
        }, kBound));
        const QString expected = playlist + QStringLiteral("\n2\tabc\t\tA Visit to the Dentist\t100");
        QVERIFY(QTest::qWaitFor([&] {
            return readProgramPrefs(run.root.path()).value(QStringLiteral("playlist")).toString() == expected;
        }, kBound));
        QVERIFY(log.dialogLines().filter(QRegularExpression(QStringLiteral("^message\t"))).isEmpty());

        // The practice ends the run (SIGTERM): everything it trusted is taken out.
        run.process.terminate();
        QVERIFY(run.process.waitForFinished(60000));
        QCOMPARE(run.process.exitCode(), 143);
        verifyTakenOut(run);
    }

    void anInterruptedRunTakesItsTrustOut_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
        QTest::newRow("closed terminal") << int(SIGHUP) << 129;
    }

    void anInterruptedRunTakesItsTrustOut()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        RunCommand run{QString()};
        QVERIFY(run.prepared);
        // A run killed outright before left its entries for this CA (the
        // stand-in keeps its CA between runs); this run takes them out.
        QProcess standin;
        standin.start(QStringLiteral(KTV_STANDIN_PROGRAM), {QStringLiteral("--dir"), run.standinDir, QStringLiteral("--exit-on-stdin-eof")});
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(run.standinDir + QStringLiteral("/port")).size() > 0; }, kBound));
        standin.closeWriteChannel();
        QVERIFY(standin.waitForFinished(kBound));
        const qint64 killed = endedPid();
        QProcess plant;
        plant.setProcessEnvironment(run.env);
        for (const char *what : {"system-add", "web-add"}) {
            plant.start(QStringLiteral("bash"), {QStringLiteral(KTV_SOURCE_DIR "/scripts/standin-trust.sh"), QString::fromLatin1(what),
                                                 run.standinDir + QStringLiteral("/ca.pem"), QString::number(killed)});
            QVERIFY(plant.waitForFinished(kBound));
            QCOMPARE(plant.exitCode(), 0);
        }
        QVERIFY(readAll(kBundle).contains(blockOf(killed, run.ca())));
        QVERIFY(nssNicknames(run.home).contains(nickname(killed)));
        // ... and, killed in the middle of its change of the bundle, the new
        // bundle it was writing beside the old one.
        const QString halfWritten = QStringLiteral("/etc/ssl/certs/.ca-certificates.crt.Kd83Qz");
        QVERIFY(writeAll(halfWritten, readAll(kBundle).left(4096)));

        run.start();
        QVERIFY2(run.waitForMainWindow(), qPrintable(run.output()));
        verifyTrusted(run);
        QVERIFY(!readAll(kBundle).contains("# kestrovatv-test-ca " + QByteArray::number(killed) + " begin"));
        QVERIFY(!nssNicknames(run.home).contains(nickname(killed)));
        QVERIFY(!QFile::exists(halfWritten));

        QCOMPARE(::kill(pid_t(run.pid), signal), 0);
        QVERIFY(run.process.waitForFinished(60000));
        QCOMPARE(run.process.exitCode(), exitCode);
        verifyTakenOut(run);
    }

    void cleanupTestCase()
    {
        // The programs moved the tokens into the session's keychain.
        clearStoredTokens();
    }
};

KTV_TEST_MAIN(TestE2ERun, QApplication, Suite::OwnFolders)

#include "tst_e2e_run.moc"
