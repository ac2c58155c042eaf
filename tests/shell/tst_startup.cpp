// Start-up inside one process: which first window opens, the document
// hand-off listener, the instance lock and its folder, and the quit at Close;
// with the real program as a second copy.
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Isolation.h"
#include "MemorySecretStore.h"
#include "ProgramRun.h"
#include "RecordingDialogs.h"
#include "StoredTokens.h"
#include "SuiteMain.h"
#include "account/ConnectWindow.h"
#include "account/EULAWindow.h"
#include "account/LoginWindow.h"
#include "account/UserAuthenticator.h"
#include "playlist/MainWindow.h"
#include "shell/App.h"
#include "base/ProgramState.h"
#include "base/ModernPreferences.h"
#include "platform/HandoffSocket.h"
#include "platform/InstanceMutex.h"
#include "platform/RuntimeFolder.h"
#include "platform/SecretStore.h"
#include "platform/SystemLog.h"
#include "platform/Shared.h"

namespace {
constexpr uid_t kSomeoneElse = 65534; // "nobody"

// Gives a file to another user where this test may (it runs as root in CI);
// elsewhere the file stays this user's, which changes nothing for the program.
void giveAway(const QString &path)
{
    if (::geteuid() == 0)
        QCOMPARE(::lchown(QFile::encodeName(path).constData(), kSomeoneElse, kSomeoneElse), 0);
}

// What another user of a shared temp folder could have put at the names the
// lock and the endpoint used to have there: a held lock and a listener.
class OldPlaceTaken
{
public:
    explicit OldPlaceTaken(const QString &tempFolder)
        : mLock(QStringLiteral("%1/KestrovaTV-%2.lock").arg(tempFolder).arg(::getuid()))
    {
        QDir().mkpath(tempFolder);
        QVERIFY(mLock.tryLock(0));
        const QString endpoint = QStringLiteral("%1/KestrovaTV-%2.handoff").arg(tempFolder).arg(::getuid());
        QVERIFY(mServer.listen(endpoint));
        QObject::connect(&mServer, &QLocalServer::newConnection, [this] { ++mConnections; });
        giveAway(mLock.fileName());
        giveAway(endpoint);
    }
    int connections() const { return mConnections + (mServer.hasPendingConnections() ? 1 : 0); }

private:
    QLockFile mLock;
    QLocalServer mServer;
    int mConnections = 0;
};

// A server at a path that listens as another user: a child process binds as
// root, then becomes "nobody" before it listens, so whoever connects is told
// that uid. It reports over a pipe: 'L' once it listens, then per connection
// 'C', every byte it is sent, and 'E' when the connection has ended.
class ForeignServer
{
public:
    explicit ForeignServer(const QString &path) : mPath(QFile::encodeName(path))
    {
        int report[2];
        QCOMPARE(::pipe2(report, O_CLOEXEC), 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(mPath.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, mPath.constData(), size_t(mPath.size()));
        ::unlink(mPath.constData());
        mPid = ::fork();
        QVERIFY(mPid >= 0);
        if (mPid == 0) {
            // Only system calls from here on: the child of a threaded process.
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (server < 0 || ::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                ::setresgid(kSomeoneElse, kSomeoneElse, kSomeoneElse) != 0 ||
                ::setresuid(kSomeoneElse, kSomeoneElse, kSomeoneElse) != 0 || ::listen(server, 8) != 0)
                ::_exit(1);
            (void)!::write(report[1], "L", 1);
            for (;;) {
                const int c = ::accept(server, nullptr, nullptr);
                if (c < 0)
                    continue;
                (void)!::write(report[1], "C", 1);
                char buffer[512];
                ssize_t n;
                while ((n = ::read(c, buffer, sizeof buffer)) > 0)
                    (void)!::write(report[1], buffer, size_t(n));
                (void)!::write(report[1], "E", 1);
                ::close(c);
            }
        }
        ::close(report[1]);
        mReport = report[0];
        ::fcntl(mReport, F_SETFL, O_NONBLOCK);
    }
    ~ForeignServer()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mReport >= 0)
            ::close(mReport);
        ::unlink(mPath.constData());
    }
    // All it has reported so far.
    QByteArray report()
    {
        char buffer[512];
        ssize_t n;
        while ((n = ::read(mReport, buffer, sizeof buffer)) > 0)
            mGot.append(buffer, n);
        return mGot;
    }

private:
    QByteArray mPath;
    pid_t mPid = -1;
    int mReport = -1;
    QByteArray mGot;
};

bool hasLine(const ProgramRun &run, const QString &prefix)
{
    for (const QString &line : run.dialogLines()) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

// Waits (bounded) until the real program has taken its lock and opened its
// first window.
bool waitForFirstWindow(ProgramRun &run)
{
    return QTest::qWaitFor([&] { return hasLine(run, QStringLiteral("window\t")); }, 20000);
}

// A socket's path has room for about 100 bytes, less than the nested test
// folders leave once the program's cache folder is appended.
QString shortRoot() { return QStringLiteral("/tmp/ktv-XXXXXX"); }

int loopLevel() { return int(QThread::currentThread()->loopLevel()); }

// The real keychain under a service of this test program's own, noting the
// event loop's level at every answer it gives.
class ProbedKeychain : public SecretStore
{
public:
    explicit ProbedKeychain(const QString &service) : mService(service) {}
    void read(const QString &, const QString &key, QObject *context, ReadCallback done) override
    {
        keychain.read(mService, key, context, [this, done](ReadStatus status, const QString &value) {
            answerLevels << loopLevel();
            done(status, value);
        });
    }
    void write(const QString &, const QString &key, const QString &value) override { keychain.write(mService, key, value); }
    void remove(const QString &, const QString &key) override { keychain.remove(mService, key); }

    KeychainSecretStore keychain;
    QList<int> answerLevels;

private:
    QString mService;
};

// Notes the event loop's level when a window of class W is first shown.
template <class W> class ShowLevel : public QObject
{
public:
    int level = -1;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && level < 0 && dynamic_cast<W *>(watched))
            level = loopLevel();
        return false;
    }
};

// Dialogs that note the steps of the start in order: each window, and each
// message with whether the hand-off listener listened by then.
class StepDialogs : public RecordingDialogs
{
public:
    QStringList steps;
    void noteWindow(const QString &title) override { steps << QStringLiteral("window ") + title; }
    void message(QWidget *, const QString &text) override
    {
        const bool listening = app()->listener() && app()->listener()->isListening();
        steps << QStringLiteral("message%1 ").arg(listening ? QStringLiteral(", listening") : QString()) + text;
    }
};

// Runs the application's own event loop until the program ends it, or the
// bound passes (then 99). first runs once the loop runs.
int runLoop(const std::function<void()> &first, int boundMs = 20000)
{
    QObject scope; // ends what is still pending here when this returns
    QTimer::singleShot(0, &scope, first);
    QTimer::singleShot(boundMs, &scope, [] { QCoreApplication::exit(99); });
    return QApplication::exec();
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    MemorySecretStore mSecrets;
    RecordingDialogs *mDialogs = nullptr;
    QString mFolder;

    void closeWindows()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void freshStart(const QByteArray &prefsFile, bool access, bool refresh)
    {
        closeWindows();
        ModernPreferences::Reset();
        mSecrets.reset();
        if (access)
            mSecrets.entries.insert(QStringLiteral("KestrovaTV/access_token"), QStringLiteral("a"));
        if (refresh)
            mSecrets.entries.insert(QStringLiteral("KestrovaTV/refresh_token"), QStringLiteral("r"));
        QDir(mFolder).removeRecursively();
        if (!prefsFile.isNull()) {
            QDir().mkpath(mFolder);
            QFile f(mFolder + QStringLiteral("/KestrovaTV.prefs"));
            f.open(QIODevice::WriteOnly);
            f.write(prefsFile);
        }
        app()->IsInitialRun = true;
        ProgramState::instance().clearFileToOpen();
    }

    // Sends one hand-off message, in pieces, the way a second copy would.
    void sendHandoff(const QList<QByteArray> &pieces)
    {
        QLocalSocket s;
        s.connectToServer(HandoffSocket::endpoint());
        QVERIFY(s.waitForConnected(20000));
        for (const QByteArray &p : pieces) {
            s.write(p);
            s.flush();
            QTest::qWait(50);
        }
        s.disconnectFromServer();
    }

private slots:
    void initTestCase()
    {
        SecretStore::setInstance(&mSecrets);
        mDialogs = new RecordingDialogs;
        mFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KestrovaTV");
        app()->Event_Open();
        QVERIFY(app()->mutex()->isLocked());
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void aVerifiedAccountOpensTheMainWindowTitledWithItsName()
    {
        freshStart("{\"eula_agree\": true}", true, true);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        ModernPreferences::Preferences()->Load();
        QVERIFY(!existing<MainWindow>());
        emit UserAuthenticator::events().accountVerified(QStringLiteral("Practice \u00c5ngstr\u00f6m"));
        QVERIFY(existing<MainWindow>());
        QVERIFY(existing<MainWindow>()->isVisible());
        QCOMPARE(existing<MainWindow>()->windowTitle(), QStringLiteral("KestrovaTV for Practice \u00c5ngstr\u00f6m"));
        // One main window per run: a second word of the same opens no other.
        MainWindow *first = existing<MainWindow>();
        emit UserAuthenticator::events().accountVerified(QStringLiteral("Practice \u00c5ngstr\u00f6m"));
        QCOMPARE(existing<MainWindow>(), first);
        delete first; // without its closing steps, which quit
    }

    void firstWindow_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("window");
        QTest::newRow("no file") << QByteArray() << true << true << "EULAWindow";
        QTest::newRow("eula null") << QByteArray(R"({"eula_agree":null})") << true << true << "EULAWindow";
        QTest::newRow("not an object") << QByteArray("[true]") << true << true << "EULAWindow";
        QTest::newRow("eula, both tokens") << QByteArray(R"({"eula_agree":true})") << true << true << "ConnectWindow";
        QTest::newRow("eula false counts") << QByteArray(R"({"eula_agree":false})") << true << true << "ConnectWindow";
        QTest::newRow("eula, access only") << QByteArray(R"({"eula_agree":true})") << true << false << "LoginWindow";
        QTest::newRow("eula, refresh only") << QByteArray(R"({"eula_agree":true})") << false << true << "LoginWindow";
        QTest::newRow("eula, no tokens") << QByteArray(R"({"eula_agree":true})") << false << false << "LoginWindow";
        QTest::newRow("tokens in the file")
            << QByteArray(R"({"eula_agree":true,"access_token":"a","refresh_token":"r"})") << false << false << "ConnectWindow";
    }

    void firstWindow()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(bool, access);
        QFETCH(bool, refresh);
        QFETCH(QString, window);
        freshStart(prefs, access, refresh);
        app()->Event_NewDocument();
        QVERIFY(!app()->IsInitialRun);
        QCOMPARE(existing<EULAWindow>() != nullptr, window == QLatin1String("EULAWindow"));
        QCOMPARE(existing<ConnectWindow>() != nullptr, window == QLatin1String("ConnectWindow"));
        QCOMPARE(existing<LoginWindow>() != nullptr, window == QLatin1String("LoginWindow"));
        QVERIFY(app()->listener() && app()->listener()->isListening());
    }

    void documentAtStartIsRecordedAfterTheLicence()
    {
        freshStart(QByteArray(), false, false);
        QTemporaryFile doc(QDir::tempPath() + QStringLiteral("/XXXXXX.ktvp"));
        QVERIFY(doc.open());
        app()->Event_OpenDocument(doc.fileName());
        QVERIFY(existing<EULAWindow>());
        QCOMPARE(ProgramState::instance().FileToOpen(), QFileInfo(doc.fileName()).absoluteFilePath());
    }

    void laterDocumentEventsOnlyRecord()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        QPointer<LoginWindow> login = existing<LoginWindow>();
        QVERIFY(login);
        app()->Event_OpenDocument(QStringLiteral("/nowhere/a.ktvp"));
        app()->Event_OpenDocument(QStringLiteral("/nowhere/b.ktvp"));
        QCOMPARE(ProgramState::instance().FileToOpen(), QStringLiteral("/nowhere/b.ktvp"));
        QCOMPARE(existing<LoginWindow>(), login.data()); // nothing started again
        app()->Event_NewDocument();
        QCOMPARE(existing<LoginWindow>(), login.data());
    }

    void handoffMessages_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << QList<QByteArray>{"/home/dr/My Playlist.ktvp"} << "/home/dr/My Playlist.ktvp";
        QTest::newRow("split across reads") << QList<QByteArray>{"/home/dr/Wait", "ing Room.ktvp"} << "/home/dr/Waiting Room.ktvp";
        QTest::newRow("utf-8") << QList<QByteArray>{QStringLiteral("/tmp/Zahnärzte ☺.ktvp").toUtf8()}
                               << QStringLiteral("/tmp/Zahnärzte ☺.ktvp");
        QTest::newRow("END is ignored") << QList<QByteArray>{"END"} << "";
    }

    void handoffMessages()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, expected);
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        QStringList recorded;
        QMetaObject::Connection c = connect(&ProgramState::instance(), &ProgramState::fileToOpenChanged, this, [&] { recorded << ProgramState::instance().FileToOpen(); });
        sendHandoff(pieces);
        // The listener is ready for the next copy; its message comes second.
        sendHandoff({"/x/next.ktvp"});
        QVERIFY(QTest::qWaitFor([&] {
            return ProgramState::instance().FileToOpen() == QLatin1String("/x/next.ktvp") && app()->listener()->openConnections() == 0;
        }, 20000));
        disconnect(c);
        const QStringList inOrder = expected.isEmpty() ? QStringList{"/x/next.ktvp"} : QStringList{expected, "/x/next.ktvp"};
        QCOMPARE(recorded, inOrder);
    }

    // An environment for the real program as this user's second copy: the
    // same runtime folder, but a temp folder of its own.
    QProcessEnvironment secondCopyEnvironment(const QString &root)
    {
        QProcessEnvironment env = programEnvironment(root);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        return env;
    }

    // The real program, started while this process runs as the first copy,
    // refuses to start and hands its document over, although its temp folder
    // differs and someone else holds the old names in that folder.
    void realSecondCopyHandsItsDocumentOver()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        QTemporaryDir root;
        QProcessEnvironment env = secondCopyEnvironment(root.path());
        QVERIFY(env.value(QStringLiteral("TMPDIR")) != QDir::tempPath());
        OldPlaceTaken oldPlace(env.value(QStringLiteral("TMPDIR")));
        const QString doc = root.path() + QStringLiteral("/Front Desk.ktvp");
        ProgramRun second(env);
        second.start({doc});
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen() == doc; }, 20000));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.dialogLines().contains(QStringLiteral("message\tYou cannot have more than one copy of this app running!")));
        QCOMPARE(oldPlace.connections(), 0);
    }

    // A second copy that cannot reach the running copy gives up: it never
    // takes the endpoint over.
    void secondCopyWhoseHandoffFailsNeverListens()
    {
        delete app()->listener();
        QVERIFY(!QFile::exists(HandoffSocket::endpoint()) || !app()->listener());
        QTemporaryDir root;
        ProgramRun second(secondCopyEnvironment(root.path()));
        second.start({root.path() + QStringLiteral("/a.ktvp")});
        bool everListened = false;
        QVERIFY(QTest::qWaitFor([&] {
            QLocalSocket probe;
            probe.connectToServer(HandoffSocket::endpoint());
            if (probe.waitForConnected(50)) {
                everListened = true;
                probe.abort();
            }
            return second.process().state() == QProcess::NotRunning;
        }, 20000));
        QVERIFY(!everListened);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.dialogLines().contains(QStringLiteral("message\tYou cannot have more than one copy of this app running!")));
    }

    // A server of another user at the endpoint (another user's process that
    // got there, or one that took over the name) is told by the sender and
    // gets nothing: not from a sender here, not from a real second copy.
    void anotherUsersServerGetsNoDocument()
    {
        if (::geteuid() != 0)
            QSKIP("a server of another user needs root to be made");
        delete app()->listener();
        const QString endpoint = HandoffSocket::endpoint();
        ForeignServer foreign(endpoint);
        QVERIFY(QTest::qWaitFor([&] { return foreign.report() == "L"; }, 20000));

        QStringList logged;
        SystemLog::setSinkForTests([&](int, const QString &text) { logged << text; });
        const auto sink = qScopeGuard([] { SystemLog::setSinkForTests({}); });
        {
            HandoffSender sender;
            QVERIFY(!sender.send(endpoint, "/home/dr/Front Desk.ktvp"));
        }
        QVERIFY(QTest::qWaitFor([&] { return foreign.report().endsWith('E'); }, 20000));
        QCOMPARE(foreign.report(), QByteArray("LCE")); // it was reached, and sent nothing
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().startsWith(QStringLiteral("Could not hand the document over:")) &&
                     logged.first().contains(QStringLiteral("runs as user %1").arg(kSomeoneElse)),
                 qPrintable(logged.first()));

        ProgramState::instance().clearFileToOpen();
        QTemporaryDir root;
        ProgramRun second(secondCopyEnvironment(root.path()));
        second.start({root.path() + QStringLiteral("/Front Desk.ktvp")});
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.dialogLines().contains(QStringLiteral("message\tYou cannot have more than one copy of this app running!")));
        QVERIFY(QTest::qWaitFor([&] { return foreign.report().count('E') == 2; }, 20000));
        QCOMPARE(foreign.report(), QByteArray("LCECE"));
        QVERIFY(ProgramState::instance().FileToOpen().isEmpty());
    }

    // Two real copies of one user with different temp folders: the second is
    // refused, wherever the lock lives, and what someone else left at the old
    // names in either temp folder neither blocks the first nor reaches it.
    void copiesWithDifferentTempFoldersShareOneLock_data()
    {
        QTest::addColumn<QString>("runtime"); // "own": the environment's, "": unset, else a folder made with mode 0755
        QTest::addColumn<QString>("lockFolder"); // under the root
        QTest::newRow("runtime folder") << "own" << "/run";
        QTest::newRow("no runtime folder") << "" << "/home/.cache/KestrovaTV/runtime";
        QTest::newRow("runtime folder open to others") << "/open" << "/home/.cache/KestrovaTV/runtime";
    }

    void copiesWithDifferentTempFoldersShareOneLock()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, lockFolder);
        QTemporaryDir root(shortRoot());
        QProcessEnvironment env = programEnvironment(root.path());
        if (runtime.isEmpty()) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else if (runtime != QLatin1String("own")) {
            QVERIFY(QDir().mkpath(root.path() + runtime));
            QVERIFY(QFile::setPermissions(root.path() + runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                     QFile::ReadGroup | QFile::ExeGroup |
                                                                     QFile::ReadOther | QFile::ExeOther));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path() + runtime);
        }
        QProcessEnvironment otherTemp = env;
        otherTemp.insert(QStringLiteral("TMPDIR"), root.path() + QStringLiteral("/tmp2"));
        otherTemp.insert(QStringLiteral("KESTROVATV_DIALOG_LOG"), root.path() + QStringLiteral("/second.log"));
        OldPlaceTaken oldPlace(env.value(QStringLiteral("TMPDIR")));
        OldPlaceTaken oldPlace2(otherTemp.value(QStringLiteral("TMPDIR")));

        ProgramRun first(env);
        first.start({root.path() + QStringLiteral("/a.ktvp")});
        QVERIFY(waitForFirstWindow(first));
        QVERIFY(!hasLine(first, QStringLiteral("message\t")));
        QVERIFY(QFile::exists(root.path() + lockFolder + QStringLiteral("/KestrovaTV.lock")));
        QVERIFY(RuntimeFolder::isPrivate(root.path() + lockFolder));
        if (runtime.startsWith(QLatin1Char('/')))
            QVERIFY(QDir(root.path() + runtime).isEmpty());

        ProgramRun second(otherTemp);
        second.start({root.path() + QStringLiteral("/b.ktvp")});
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(second.dialogLines(), QStringList{QStringLiteral("message\tYou cannot have more than one copy of this app running!")});
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(oldPlace.connections() + oldPlace2.connections(), 0);
    }

    // Where neither the runtime folder nor the program's own folder is
    // private to the user, the real program does not start: no lock, no
    // window, a message that names the folder and why.
    void programRefusesAFolderOthersCanReach_data()
    {
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("why");
        QTest::newRow("open to others") << false << 0755 << "its mode is 0755, not 0700";
        QTest::newRow("group may write") << false << 0770 << "its mode is 0770, not 0700";
        QTest::newRow("someone else's") << true << 0700 << "it belongs to user 65534";
    }

    void programRefusesAFolderOthersCanReach()
    {
        QFETCH(bool, otherOwner);
        QFETCH(int, mode);
        QFETCH(QString, why);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir root(shortRoot());
        QProcessEnvironment env = programEnvironment(root.path());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString folder = root.path() + QStringLiteral("/home/.cache/KestrovaTV/runtime");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        if (otherOwner)
            giveAway(folder);
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.process().exitCode(), 0);
        const QStringList lines = run.dialogLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("message\tKestrovaTV cannot start: the folder %1 ").arg(folder)) &&
                     lines.first().contains(why),
                 qPrintable(lines.first()));
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(!QFile::exists(programPrefsFile(root.path())));
    }

    // Which folder holds the lock and the endpoint.
    void runtimeFolderChoice_data()
    {
        QTest::addColumn<QString>("xdg"); // under the test folder; "-" unset
        QTest::addColumn<int>("xdgMode"); // 0: a plain file there, -1: nothing there
        QTest::addColumn<bool>("xdgOtherOwner");
        QTest::addColumn<bool>("usesXdg");
        QTest::newRow("private") << "run" << 0700 << false << true;
        QTest::newRow("unset") << "-" << -1 << false << false;
        QTest::newRow("relative") << "relative" << 0700 << false << false;
        QTest::newRow("missing") << "run" << -1 << false << false;
        QTest::newRow("a file") << "run" << 0 << false << false;
        QTest::newRow("readable by others") << "run" << 0755 << false << false;
        QTest::newRow("others may enter") << "run" << 0711 << false << false;
        QTest::newRow("not writable") << "run" << 0500 << false << false;
        QTest::newRow("someone else's") << "run" << 0700 << true << false;
    }

    void runtimeFolderChoice()
    {
        QFETCH(QString, xdg);
        QFETCH(int, xdgMode);
        QFETCH(bool, xdgOtherOwner);
        QFETCH(bool, usesXdg);
        if (xdgOtherOwner && ::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(xdg);
        if (xdgMode > 0) {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(xdgMode)), 0);
        } else if (xdgMode == 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (xdgOtherOwner)
            giveAway(path);
        const QByteArray oldXdg = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        if (xdg == QLatin1String("-"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg == QLatin1String("relative") ? xdg : path));
        QString problem;
        const QString chosen = RuntimeFolder::path(&problem);
        const QString endpoint = HandoffSocket::endpoint();
        InstanceMutex lock(QStringLiteral("KestrovaTV-choice"));
        const bool locked = lock.tryLock();
        lock.unlock();
        qputenv("XDG_RUNTIME_DIR", oldXdg);
        qputenv("XDG_CACHE_HOME", oldCache);

        const QString expected = usesXdg ? path : dir.filePath(QStringLiteral("cache/KestrovaTV/runtime"));
        QCOMPARE(chosen, expected);
        QVERIFY(problem.isEmpty());
        QVERIFY(RuntimeFolder::isPrivate(chosen));
        QCOMPARE(endpoint, expected + QStringLiteral("/KestrovaTV.handoff"));
        QVERIFY(locked);
    }

    // The program's own folder is checked before each use, never widened or
    // taken over: one that others can reach gives no folder and a reason, and
    // the lock can then never be taken.
    void fallbackFolderOthersCanReachIsRefused()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache/KestrovaTV/runtime"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
        const QByteArray oldXdg = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        QString problem;
        const QString chosen = RuntimeFolder::path(&problem);
        const QString endpoint = HandoffSocket::endpoint();
        InstanceMutex lock(QStringLiteral("KestrovaTV-choice"));
        const bool locked = lock.tryLock();
        const QString lockProblem = lock.problem();
        qputenv("XDG_RUNTIME_DIR", oldXdg);
        qputenv("XDG_CACHE_HOME", oldCache);
        QVERIFY(chosen.isEmpty());
        QVERIFY(endpoint.isEmpty());
        QVERIFY(!locked);
        QVERIFY2(problem.contains(folder) && problem.contains(QLatin1String("0750")), qPrintable(problem));
        QCOMPARE(lockProblem, problem);
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ExeGroup), QFile::ReadGroup | QFile::ExeGroup);
        QVERIFY(QDir(folder).isEmpty());
        HandoffSender sender;
        QVERIFY(!sender.send(endpoint, "/a.ktvp"));
    }

    // Idle connections past the cap: the oldest idle ones are dropped, the
    // number open stays bounded, and a real second copy still hands over.
    void idleConnectionsDoNotCrowdOutAHandoff()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        HandoffListener *listener = app()->listener();
        QVERIFY(listener->isListening());
        const int extra = 8;
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < HandoffListener::kMaxConnections + extra; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(HandoffSocket::endpoint());
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        // They are accepted in the order they came, so the first ones are the oldest.
        QVERIFY(QTest::qWaitFor([&] {
            for (int i = 0; i < extra; ++i) {
                if (idle[i]->state() != QLocalSocket::UnconnectedState)
                    return false;
            }
            return true;
        }, 20000));
        for (int i = extra; i < int(idle.size()); ++i)
            QCOMPARE(idle[i]->state(), QLocalSocket::ConnectedState);
        QCOMPARE(listener->openConnections(), int(HandoffListener::kMaxConnections));

        QTemporaryDir root;
        const QString doc = root.path() + QStringLiteral("/Waiting Room.ktvp");
        ProgramRun second(secondCopyEnvironment(root.path()));
        second.start({doc});
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen() == doc; }, 20000));
        QVERIFY(listener->openConnections() <= HandoffListener::kMaxConnections);
        QVERIFY(second.waitForFinished());
    }

    // Past the process's limit of open files an accept fails, and Qt's server
    // closes for good. The listener listens again, and once files are free
    // again the next copy's document arrives.
    void listenerListensAgainAfterAnAcceptError()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        HandoffListener *listener = app()->listener();
        QVERIFY(listener->isListening());
        // Painting a window needs files too (shared memory): none is shown.
        closeWindows();

        // Connections wait to be accepted while no event is handled; then no
        // file is left for the accept.
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 4; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(HandoffSocket::endpoint());
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        rlimit old {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
        rlimit none = old;
        // A new descriptor takes the lowest free number: with the limit at
        // that number no descriptor is left, however many are open above it
        // (a count of the open ones misses the gaps between them).
        const int lowestFree = ::dup(0);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        none.rlim_cur = rlim_t(lowestFree);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
        // The listener's watch may find the closed server and listen again
        // within the same round of events (a loaded machine runs its timer
        // late): a new listen attempt tells the stop as well as the closed
        // server does.
        const int attemptsBefore = listener->listenAttempts();
        bool stopped = false;
        for (int i = 0; i < 20 && !stopped; ++i) {
            QCoreApplication::processEvents();
            stopped = !listener->isListening() || listener->listenAttempts() > attemptsBefore;
        }
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &old), 0);
        for (auto &s : idle)
            s->abort();
        idle.clear();
        QVERIFY2(stopped, "the flood never made an accept fail");

        QVERIFY(QTest::qWaitFor([&] { return listener->isListening(); }, 20000));
        QTemporaryDir root;
        const QString doc = root.path() + QStringLiteral("/After The Flood.ktvp");
        ProgramRun second(secondCopyEnvironment(root.path()));
        second.start({doc});
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen() == doc; }, 20000));
        QVERIFY(second.waitForFinished());
    }

    void endpointBelongsToThisUserOnly()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        QVERIFY(app()->listener()->isListening());
        QCOMPARE(QFileInfo(HandoffSocket::endpoint()).path(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(HandoffSocket::endpoint()).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(int(st.st_mode & (S_IRWXG | S_IRWXO)), 0);
        QCOMPARE(st.st_uid, getuid());
    }

    void instanceLockIsReentrantAndExclusive()
    {
        QVERIFY(app()->mutex()->tryLock()); // the owner takes it again
        InstanceMutex other(QStringLiteral("KestrovaTV"));
        QVERIFY(!other.tryLock()); // another holder in this process counts as another copy
    }

    // The keychain answers a while after the start: nothing opens or listens
    // before the answer, documents recorded meanwhile stay, and the tokens
    // count for the first window.
    void startGoesOnWhenTheKeychainAnswersLate()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), true, true);
        QPointer<HandoffListener> before = app()->listener();
        mSecrets.holdReads = true;
        app()->Event_OpenDocument(QStringLiteral("/nowhere/first.ktvp"));
        QVERIFY(!app()->IsInitialRun);
        QCOMPARE(mSecrets.heldReads(), 2);
        QCoreApplication::processEvents();
        app()->Event_OpenDocument(QStringLiteral("/nowhere/second.ktvp"));
        QVERIFY(!existing<ConnectWindow>() && !existing<LoginWindow>() && !existing<EULAWindow>());
        QCOMPARE(app()->listener(), before.data());

        QTimer::singleShot(0, this, [this] { mSecrets.answerReads(); });
        QVERIFY(QTest::qWaitFor([] { return existing<ConnectWindow>() != nullptr; }, 20000));
        QVERIFY(!existing<LoginWindow>() && !existing<EULAWindow>());
        QVERIFY(app()->listener() && app()->listener() != before.data() && app()->listener()->isListening());
        QCOMPARE(ProgramState::instance().FileToOpen(), QStringLiteral("/nowhere/second.ktvp"));
    }

    // The keychain never answers: after the bound the start goes on as
    // without tokens. An answer after that still counts, and the first
    // window stays.
    void startGoesOnWhenTheKeychainNeverAnswers()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), true, true);
        QStringList logged;
        SystemLog::setSinkForTests([&](int, const QString &text) { logged << text; });
        const auto sink = qScopeGuard([] { SystemLog::setSinkForTests({}); });
        mSecrets.holdReads = true;
        app()->Event_NewDocument();
        QVERIFY(!existing<LoginWindow>());
        QVERIFY(QTest::qWaitFor([] { return existing<LoginWindow>() != nullptr; }, 20000));
        QVERIFY(!existing<ConnectWindow>());
        QVERIFY(app()->listener()->isListening());
        QCOMPARE(mSecrets.heldReads(), 2);
        QCOMPARE(logged.filter(QStringLiteral("did not answer")).size(), 2);

        mSecrets.answerReads();
        QCOMPARE(ModernPreferences::Preferences()->Get(ModernPreferences::Key::AccessToken).toString(), QStringLiteral("a"));
        QVERIFY(existing<LoginWindow>() && !existing<ConnectWindow>());
    }

    // After a late answer the steps keep their order: the first window, the
    // hand-off listener, then the message about the bad preferences file.
    void stepsAfterALateAnswerKeepTheirOrder()
    {
        freshStart(QByteArray("not json"), true, true);
        const auto restore = qScopeGuard([this] { Dialogs::setInstance(mDialogs); }); // after the one below has gone
        StepDialogs dialogs;
        mSecrets.holdReads = true;
        app()->Event_NewDocument();
        QVERIFY(dialogs.steps.isEmpty());
        QTimer::singleShot(0, this, [this] { mSecrets.answerReads(); });
        QVERIFY(QTest::qWaitFor([&] { return dialogs.steps.size() == 2; }, 20000));
        QVERIFY(existing<EULAWindow>());
        const QString prefs = mFolder + QStringLiteral("/KestrovaTV.prefs");
        QCOMPARE(dialogs.steps, (QStringList{QStringLiteral("window ") + existing<EULAWindow>()->windowTitle(),
                                            QStringLiteral("message, listening ") +
                                                App::badPreferencesMessage(prefs, prefs + QStringLiteral(".bad"))}));
    }

    // With the real keychain: its answers, the first window's show and the
    // start all come from the application's own event loop, never from one
    // run inside it.
    void noEventLoopRunsInsideTheStart()
    {
        const QString service = QStringLiteral("KestrovaTV-test-%1").arg(QCoreApplication::applicationPid());
        ProbedKeychain probe(service);
        const auto clear = qScopeGuard([&] {
            SecretStore::setInstance(&mSecrets);
            probe.keychain.remove(service, QStringLiteral("access_token"));
            probe.keychain.remove(service, QStringLiteral("refresh_token"));
            QVERIFY(waitForSecretsSettled(probe.keychain));
        });
        // A long token (read in parts) and none of the other (read under
        // its entry and under the bare key of earlier versions): the sign-in
        // window comes first.
        probe.keychain.write(service, QStringLiteral("access_token"), QString(3 * KeychainSecretStore::kPartLength, QLatin1Char('A')));
        QVERIFY(waitForSecretsSettled(probe.keychain));
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        SecretStore::setInstance(&probe);
        ShowLevel<LoginWindow> shown;
        qApp->installEventFilter(&shown);
        int startLevel = -1;
        const int code = runLoop([&] {
            startLevel = loopLevel();
            app()->Event_NewDocument();
            QTimer *poll = new QTimer(app());
            connect(poll, &QTimer::timeout, poll, [&shown, poll] {
                if (shown.level >= 0) {
                    poll->deleteLater();
                    QCoreApplication::exit(0);
                }
            });
            poll->start(10);
        });
        qApp->removeEventFilter(&shown);
        QCOMPARE(startLevel, 1);
        QCOMPARE(probe.answerLevels, (QList<int>{1, 1}));
        QCOMPARE(shown.level, 1);
        QCOMPARE(code, 0);
        QCOMPARE(ModernPreferences::Preferences()->Get(ModernPreferences::Key::AccessToken).toString(),
                 QString(3 * KeychainSecretStore::kPartLength, QLatin1Char('A')));
        QVERIFY(!ModernPreferences::Preferences()->Get(ModernPreferences::Key::RefreshToken).isValid());
    }

    // A quit while token changes are under way (a sign-out's removals): the
    // loop runs on until the keychain has confirmed them, then ends with 0.
    void quitWaitsForPendingSecretWrites()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
        prefs->Set(ModernPreferences::Key::AccessToken, QStringLiteral("a"));
        prefs->Set(ModernPreferences::Key::RefreshToken, QStringLiteral("r"));
        QCOMPARE(mSecrets.entries.size(), 2);
        mSecrets.holdWrites = true;
        QStringList order;
        QObject scope;
        connect(&mSecrets, &SecretStore::settled, &scope, [&] { order << QStringLiteral("settled"); });
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, &scope, [&] {
            if (++turns == 20) {
                order << QStringLiteral("written");
                mSecrets.finishWrites();
            }
        });
        const int code = runLoop([&] {
            prefs->Set(ModernPreferences::Key::AccessToken, QVariant());
            prefs->Set(ModernPreferences::Key::RefreshToken, QVariant());
            order << QStringLiteral("quit");
            ProgramState::instance().requestQuit();
            turn.start(0);
        });
        order << QStringLiteral("ended");
        QCOMPARE(code, 0);
        QCOMPARE(order, (QStringList{"quit", "written", "settled", "ended"}));
        QVERIFY(mSecrets.entries.isEmpty());
    }

    // A keychain that never confirms: the quit ends the loop after the bound, with 0.
    void quitEndsAtTheBoundWhenTheKeychainNeverConfirms()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        mSecrets.holdWrites = true;
        const int code = runLoop([] {
            ModernPreferences::Preferences()->Set(ModernPreferences::Key::AccessToken, QStringLiteral("new"));
            ProgramState::instance().requestQuit();
        });
        QCOMPARE(code, 0);
        QCOMPARE(mSecrets.pendingWrites(), 1);
        mSecrets.finishWrites();
        QCOMPARE(mSecrets.entries.value(QStringLiteral("KestrovaTV/access_token")), QStringLiteral("new"));
    }

    void closeSavesAndReportsFailure()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        ModernPreferences::Preferences()->Set(QStringLiteral("name"), QStringLiteral("Dr. Smile"));
        mDialogs->messages.clear();
        app()->Event_Close();
        QVERIFY(mDialogs->messages.isEmpty());
        QFile f(mFolder + QStringLiteral("/KestrovaTV.prefs"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Dr. Smile"));
        f.close();
        QVERIFY(!app()->mutex()->isLocked());

        // A file that cannot be written: the message, and the lock is still let go.
        QVERIFY(app()->mutex()->tryLock());
        QFile::remove(f.fileName());
        QDir().mkpath(f.fileName());
        app()->Event_Close();
        QCOMPARE(mDialogs->messages, QStringList{QStringLiteral("Could not save preferences.")});
        QVERIFY(!app()->mutex()->isLocked());
        QDir(f.fileName()).removeRecursively();
    }

    void closeWithoutStartSavesNothing()
    {
        closeWindows();
        ModernPreferences::Reset();
        app()->IsInitialRun = true; // as in a copy that never ran StartApp
        mDialogs->messages.clear();
        QDir(mFolder).removeRecursively();
        app()->Event_Close();
        QVERIFY(mDialogs->messages.isEmpty());
        QVERIFY(!QFile::exists(mFolder + QStringLiteral("/KestrovaTV.prefs")));
    }

    void documentArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("doc");
        QTest::newRow("none") << QStringList{"kestrovatv"} << "";
        QTest::newRow("one") << QStringList{"kestrovatv", "/a/b.ktvp"} << "/a/b.ktvp";
        QTest::newRow("options first") << QStringList{"kestrovatv", "--verbose", "/a/b.ktvp", "/c"} << "/a/b.ktvp";
        QTest::newRow("only options") << QStringList{"kestrovatv", "-x"} << "";
    }

    void documentArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, doc);
        QCOMPARE(App::documentArgument(args), doc);
    }

    void cleanupTestCase()
    {
        closeWindows();
        delete mDialogs;
    }
};

KTV_TEST_MAIN(TestStartup, App, Suite::OwnFolders)

#include "tst_startup.moc"
