// Start-up inside one process: which first window opens, the document
// hand-off listener, the instance lock and the quit at Close.
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include "Isolation.h"
#include "ProgramRun.h"
#include "RecordingDialogs.h"
#include "account/ConnectWindow.h"
#include "account/EULAWindow.h"
#include "account/LoginWindow.h"
#include "shell/App.h"
#include "base/ProgramState.h"
#include "base/ModernPreferences.h"
#include "platform/HandoffSocket.h"
#include "platform/InstanceMutex.h"
#include "platform/SecretStore.h"
#include "platform/Shared.h"

// Drives the App's start-up events directly in this process. Event_Open in initTestCase takes the
// instance lock. Each test then calls freshStart to reset windows, preferences, stored tokens and
// the data folder, and Event_NewDocument picks the first window. mSecrets serves as the secret
// store for the whole run, and mDialogs collects the messages the app reports. Some tests start
// the real program as a second copy that shares this process's TMPDIR, so it finds the same lock
// and hand-off endpoint. Tests depend on earlier ones: after the listener is deleted, the next
// freshStart and Event_NewDocument must bring one back.
class TestStartup : public QObject
{
    Q_OBJECT

    MemorySecretStore mSecrets;
    // Created in initTestCase and deleted in cleanupTestCase. Tests that check messages clear its
    // list first.
    RecordingDialogs *mDialogs = nullptr;
    // The app's data folder under the generic data location. freshStart removes it, so a run has a
    // prefs file only when one is passed in.
    QString mFolder;

    void closeWindows()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        // Deferred deletions are run at once, so windows closed by the loop are gone before
        // existing<...>() looks for them in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void freshStart(const QByteArray &prefsFile, bool access, bool refresh)
    {
        closeWindows();
        ModernPreferences::Reset();
        mSecrets.entries.clear();
        // Each flag puts one token into the memory store. The firstWindow rows show that the
        // choice of window depends on whether both tokens are present.
        if (access)
            mSecrets.entries.insert(QStringLiteral("KestrovaTV/access_token"), QStringLiteral("a"));
        if (refresh)
            mSecrets.entries.insert(QStringLiteral("KestrovaTV/refresh_token"), QStringLiteral("r"));
        QDir(mFolder).removeRecursively();
        // A null prefsFile means no file at all. A non-null but empty array would still write an
        // empty file.
        if (!prefsFile.isNull()) {
            QDir().mkpath(mFolder);
            QFile f(mFolder + QStringLiteral("/KestrovaTV.prefs"));
            f.open(QIODevice::WriteOnly);
            f.write(prefsFile);
        }
        // Setting IsInitialRun back to true makes the next Event_NewDocument act as the start;
        // firstWindow checks that it is cleared again afterwards.
        app()->IsInitialRun = true;
        ProgramState::instance().clearFileToOpen();
    }

    // Sends one hand-off message, in pieces, the way a second copy would.
    void sendHandoff(const QList<QByteArray> &pieces)
    {
        QLocalSocket s;
        s.connectToServer(HandoffSocket::endpoint());
        QVERIFY(s.waitForConnected(2000));
        // Each piece is flushed and then followed by a 50 ms wait, so the listener gets separate
        // reads and has to join them into one path.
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
        // The memory store is installed before Event_Open, so every token lookup the app makes
        // goes to mSecrets.
        SecretStore::setInstance(&mSecrets);
        mDialogs = new RecordingDialogs;
        mFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KestrovaTV");
        app()->Event_Open();
        // Later tests rely on this copy holding the lock from here on, and the start must not
        // report any message.
        QVERIFY(app()->mutex()->isLocked());
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void firstWindow_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("window");
        // In these rows, a missing file, a null eula_agree or a JSON array leads to the licence
        // window. A boolean eula_agree counts as answered even when it is false. After that, both
        // tokens, whether from the store or from the file, lead to the connect window, and
        // anything less leads to login.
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
        // Exactly one of the three windows must exist, and the hand-off listener must be up after
        // every kind of start.
        QVERIFY(!app()->IsInitialRun);
        QCOMPARE(existing<EULAWindow>() != nullptr, window == QLatin1String("EULAWindow"));
        QCOMPARE(existing<ConnectWindow>() != nullptr, window == QLatin1String("ConnectWindow"));
        QCOMPARE(existing<LoginWindow>() != nullptr, window == QLatin1String("LoginWindow"));
        QVERIFY(app()->listener() && app()->listener()->isListening());
    }

    void documentAtStartIsRecordedAfterTheLicence()
    {
        freshStart(QByteArray(), false, false);
        // QTemporaryFile replaces XXXXXX with a unique part, and open creates the file, so the
        // path exists and has the document suffix.
        QTemporaryFile doc(QDir::tempPath() + QStringLiteral("/XXXXXX.ktvp"));
        QVERIFY(doc.open());
        app()->Event_OpenDocument(doc.fileName());
        QVERIFY(existing<EULAWindow>());
        // The licence window holds up the start, but the document is already kept as an absolute
        // path for when the start goes on.
        QCOMPARE(ProgramState::instance().FileToOpen(), QFileInfo(doc.fileName()).absoluteFilePath());
    }

    void laterDocumentEventsOnlyRecord()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        // QPointer becomes null if the window is deleted, so the comparisons below would also
        // catch a window that was replaced.
        QPointer<LoginWindow> login = existing<LoginWindow>();
        QVERIFY(login);
        app()->Event_OpenDocument(QStringLiteral("/nowhere/a.ktvp"));
        app()->Event_OpenDocument(QStringLiteral("/nowhere/b.ktvp"));
        // After the start, a document event only replaces the recorded path, and the last one, b,
        // wins.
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
        // END alone is not taken as a path. There is no change signal and the recorded path stays
        // empty.
        QTest::newRow("END is ignored") << QList<QByteArray>{"END"} << "";
    }

    void handoffMessages()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, expected);
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        // The spy is created after the start, so it counts only changes made by the hand-off. A
        // message sent in pieces must give exactly one signal.
        QSignalSpy spy(&ProgramState::instance(), &ProgramState::fileToOpenChanged);
        sendHandoff(pieces);
        if (expected.isEmpty()) {
            // There is no event to wait for here, so a fixed wait gives the listener time to act
            // wrongly if it were going to.
            QTest::qWait(300);
            QCOMPARE(spy.count(), 0);
            QVERIFY(ProgramState::instance().FileToOpen().isEmpty());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, 3000));
            QCOMPARE(ProgramState::instance().FileToOpen(), expected);
        }
        // The listener is ready for the next copy.
        sendHandoff({"/x/next.ktvp"});
        // A second message on a new connection shows that the listener keeps accepting connections
        // after each message.
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen() == QLatin1String("/x/next.ktvp"); }, 3000));
    }

    // The real program, started while this process runs as the first copy,
    // refuses to start and hands its document over.
    void realSecondCopyHandsItsDocumentOver()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        env.insert(QStringLiteral("TMPDIR"), QDir::tempPath()); // the same lock and endpoint as this copy
        const QString doc = root.path() + QStringLiteral("/Front Desk.ktvp");
        ProgramRun second(env);
        second.start({doc});
        // The hand-off is proven when the document's path reaches this process's ProgramState. The
        // second copy then exits with 0 after showing the one-copy message.
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen() == doc; }, 10000));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.dialogLines().contains(QStringLiteral("message\tYou cannot have more than one copy of this app running!")));
    }

    // A second copy that cannot reach the running copy gives up: it never
    // takes the endpoint over.
    void secondCopyWhoseHandoffFailsNeverListens()
    {
        // With the listener gone, no server holds the endpoint, so the second copy's hand-off has
        // to fail.
        delete app()->listener();
        QVERIFY(!QFile::exists(HandoffSocket::endpoint()) || !app()->listener());
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        env.insert(QStringLiteral("TMPDIR"), QDir::tempPath());
        ProgramRun second(env);
        second.start({root.path() + QStringLiteral("/a.ktvp")});
        bool everListened = false;
        // The probe runs for the whole life of the second copy. Any successful connection would
        // mean that copy opened its own listener on the endpoint.
        while (second.process().state() == QProcess::Running) {
            QLocalSocket probe;
            probe.connectToServer(HandoffSocket::endpoint());
            if (probe.waitForConnected(50)) {
                everListened = true;
                probe.abort();
            }
            QTest::qWait(50);
        }
        QVERIFY(!everListened);
        // Giving up on the hand-off still ends in a normal exit.
        QCOMPARE(second.process().exitCode(), 0);
    }

    void endpointBelongsToThisUserOnly()
    {
        freshStart(QByteArray(R"({"eula_agree":true})"), false, false);
        app()->Event_NewDocument();
        QVERIFY(app()->listener()->isListening());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(HandoffSocket::endpoint()).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        // Masking the group and other bits must give 0, which leaves access to the owner only. The
        // owner must match this process's user id.
        QCOMPARE(int(st.st_mode & (S_IRWXG | S_IRWXO)), 0);
        QCOMPARE(st.st_uid, getuid());
    }

    void instanceLockIsReentrantAndExclusive()
    {
        QVERIFY(app()->mutex()->tryLock()); // the owner takes it again
        InstanceMutex other(QStringLiteral("KestrovaTV"));
        QVERIFY(!other.tryLock()); // another holder in this process counts as another copy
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
        // Close lets the lock go. It is taken again below because the second Close must also let
        // it go.
        QVERIFY(!app()->mutex()->isLocked());

        // A file that cannot be written: the message, and the lock is still let go.
        QVERIFY(app()->mutex()->tryLock());
        QFile::remove(f.fileName());
        // A folder at the prefs file's path makes the save fail, and the failure must give exactly
        // one message.
        QDir().mkpath(f.fileName());
        app()->Event_Close();
        QCOMPARE(mDialogs->messages, QStringList{QStringLiteral("Could not save preferences.")});
        QVERIFY(!app()->mutex()->isLocked());
        // The folder is removed so that later tests can write the prefs file again.
        QDir(f.fileName()).removeRecursively();
    }

    void closeWithoutStartSavesNothing()
    {
        closeWindows();
        ModernPreferences::Reset();
        mDialogs->messages.clear();
        QDir(mFolder).removeRecursively();
        // With preferences reset and no Event_NewDocument, Close must report nothing and must
        // create neither the folder nor the file.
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
        // In these rows, the result is the first argument after the program name that is not an
        // option: --verbose and -x are skipped, and /c after the document is ignored.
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

int main(int argc, char *argv[])
{
    isolateTestProcess();
    // The application object is an App, which the tests reach through app(). isolateTestProcess
    // runs before it is built.
    App application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
