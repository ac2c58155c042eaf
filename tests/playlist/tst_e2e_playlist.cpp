// The real program with its main window open: a playlist handed over by a
// second copy, and a copy killed at the wall right after the playlist changed.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "Isolation.h"
#include "PlaylistSuite.h"
#include "ProgramRun.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "platform/SecretStore.h"

namespace {


void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestE2EPlaylist : public QObject
{
    Q_OBJECT

    StandinService mService;

    // A program signed in with stored tokens, its main window open.
    bool startSignedIn(ProgramRun &run, const QString &root, const QByteArray &playlist)
    {
        const QPair<QString, QString> tokens = mService.issueTokens();
        QJsonObject prefs{{QStringLiteral("eula_agree"), true},
                          {QStringLiteral("access_token"), tokens.first},
                          {QStringLiteral("refresh_token"), tokens.second},
                          {QStringLiteral("playlist"), QString::fromUtf8(playlist)}};
        writeFile(programPrefsFile(root), QJsonDocument(prefs).toJson());
        run.start();
        return run.waitForLine(QStringLiteral("window"), QStringLiteral("KestrovaTV for Dr. Smile"));
    }

    QProcessEnvironment environment(const QString &root)
    {
        QProcessEnvironment env = programEnvironment(root);
        mService.applyToProcess(env);
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.setAccount(QString(), QString(), QStringLiteral("Dr. Smile"));
    }

    void handedOverPlaylistAndPowerCut()
    {
        QTemporaryDir root;
        const QProcessEnvironment env = environment(root.path());
        ProgramRun first(env);
        QVERIFY(startSignedIn(first, root.path(), "1\told-slug\t\tOld education video\t100"));

        const QString doc = root.filePath(QStringLiteral("Waiting room.ktvp"));
        writeFile(doc, "3\twelcome\t\tWelcome – Grüße\t90\r\n2\tdQw4w9WgXcQ\t\tA YouTube video\t100\r\n");
        QElapsedTimer clock;
        clock.start();
        ProgramRun second(env);
        second.start({doc});
        // The running copy replaces its rows with the document's and stores
        // them; the preferences file follows within its save delay.
        const QString expected = QStringLiteral("3\twelcome\t\tWelcome – Grüße\t90\n2\tdQw4w9WgXcQ\t\tA YouTube video\t100");
        QVERIFY(QTest::qWaitFor(
            [&] { return readProgramPrefs(root.path()).value(QStringLiteral("playlist")).toString() == expected; }, 30000));
        qInfo("hand-over to stored playlist: %lld ms", clock.elapsed());
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(first.process().state() == QProcess::Running);

        // Pulled from the wall (SIGKILL): the stored playlist is the one the
        // practice last saw, and the next start opens with it.
        first.process().kill();
        QVERIFY(first.process().waitForFinished(30000));
        QCOMPARE(readProgramPrefs(root.path()).value(QStringLiteral("playlist")).toString(), expected);
        QVERIFY(!first.dialogLines().join(QLatin1Char('\n')).contains(QStringLiteral("Error accessing file.")));
    }

    void unreadableDocumentKeepsThePlaylist_data()
    {
        QTest::addColumn<QString>("kind");
        // A folder named like a playlist: it exists but cannot be read.
        QTest::newRow("folder") << "folder";
        // A FIFO would keep the program waiting for a writer in its open().
        QTest::newRow("fifo") << "fifo";
    }

    void unreadableDocumentKeepsThePlaylist()
    {
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QProcessEnvironment env = environment(root.path());
        ProgramRun first(env);
        const QString kept = QStringLiteral("0\tfile:///clips/tour.mp4\t\ttour.mp4\t100");
        QVERIFY(startSignedIn(first, root.path(), kept.toUtf8()));
        QString fifo;
        QString doc;
        if (kind == QLatin1String("folder")) {
            doc = root.filePath(QStringLiteral("folder.ktvp"));
            QVERIFY(QDir().mkpath(doc));
        } else {
            doc = makeNonPlaylist(kind, root.path(), &fifo);
            QVERIFY(!doc.isEmpty());
        }
        FifoWriter standby(fifo);
        ProgramRun second(env);
        second.start({doc});
        QVERIFY(first.waitForLine(QStringLiteral("message"), QStringLiteral("Error accessing file."), 30000));
        QVERIFY(second.waitForFinished());
        // Past the store's save delay the file holds what the list holds.
        QTest::qWait(2500);
        first.process().kill();
        QVERIFY(first.process().waitForFinished(30000));
        QCOMPARE(readProgramPrefs(root.path()).value(QStringLiteral("playlist")).toString(), kept);
        QCOMPARE(first.dialogLines().filter(QStringLiteral("Error accessing file.")).size(), 1);
        QVERIFY(!standby.wasRead());
    }

    void cleanupTestCase()
    {
        // The programs moved the tokens into the session's keychain.
        clearStoredTokens();
        mService.stop();
    }
};

int main(int argc, char *argv[])
{
    isolateTestProcess();
    QApplication app(argc, argv);
    TestE2EPlaylist test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_playlist.moc"
