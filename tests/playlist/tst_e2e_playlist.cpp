// The real program with its main window open: a playlist handed over by a
// second copy, a copy killed at the wall right after the playlist changed,
// and the update indicator when the service offers a newer build.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeInput.h"
#include "Isolation.h"
#include "PlaylistSuite.h"
#include "ProgramRun.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "SuiteMain.h"
#include "platform/SecretStore.h"

namespace {


void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Where the main window is told to open (the test display has no window
// manager, so it opens exactly there).
const QRect kWindow(100, 60, 1200, 600);

QImage grabScreen(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The screen's area once it has stopped changing (two grabs alike); null
// when it never settles within the bound.
QImage settled(const QRect &area)
{
    QImage last, now;
    const bool calm = QTest::qWaitFor(
        [&] {
            now = grabScreen(area);
            const bool same = !last.isNull() && now == last;
            last = now;
            if (!same)
                QTest::qWait(300);
            return same;
        },
        30000);
    return calm ? now : QImage();
}

// The rectangle of the pixels that differ between two grabs of one area.
QRect difference(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

class TestE2EPlaylist : public QObject
{
    Q_OBJECT

    StandinService mService;

    // A program signed in with stored tokens, its main window open.
    bool startSignedIn(ProgramRun &run, const QString &root, const QByteArray &playlist,
                       const QJsonObject &more = {})
    {
        const QPair<QString, QString> tokens = mService.issueTokens();
        QJsonObject prefs{{QStringLiteral("eula_agree"), true},
                          {QStringLiteral("access_token"), tokens.first},
                          {QStringLiteral("refresh_token"), tokens.second},
                          {QStringLiteral("playlist"), QString::fromUtf8(playlist)}};
        for (auto it = more.begin(); it != more.end(); ++it)
            prefs.insert(it.key(), it.value());
        writeProgramPrefs(root, prefs);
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

    // The service offers build 262: the sidebar shows the warning picture,
    // the line and Download, which opens the offered page. Seen against the
    // same window when the service offers the released build.
    void updateIndicator()
    {
        const QJsonObject geometry{{QStringLiteral("winLeft"), kWindow.left()},
                                   {QStringLiteral("winTop"), kWindow.top()},
                                   {QStringLiteral("winWidth"), kWindow.width()},
                                   {QStringLiteral("winHeight"), kWindow.height()}};
        const QByteArray playlist = "1\tbrushing-basics-red\t\tBrushing basics\t100";
        const QString path = QStringLiteral("/api/ztvversion");
        // The window with its menu bar, as far as the screen shows it.
        const QRect area = kWindow.adjusted(0, 0, 0, 40);
        // The screen without the window: a grab that still shows it is no
        // picture of the window, however long it stayed the same (a busy
        // machine can hold the first paint back for longer than settled()
        // looks).
        const QImage before = settled(area);
        QVERIFY(!before.isNull());
        QImage released;
        {
            QTemporaryDir root;
            mService.resetScripts();
            mService.clearLog();
            ProgramRun run(environment(root.path()));
            QVERIFY(startSignedIn(run, root.path(), playlist, geometry));
            QVERIFY(QTest::qWaitFor([&] { return mService.requests(path).size() == 1; }, 20000));
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             released = settled(area);
                             return !released.isNull() && released != before;
                         },
                         30000),
                     "the main window never showed");
            run.process().kill();
            QVERIFY(run.process().waitForFinished(30000));
        }

        QTemporaryDir root;
        const QString page = QStringLiteral("https://%1/download/kestrovatv-2.1.0").arg(mService.host());
        mService.script("GET", path, 200,
                        QStringLiteral("{\"major\":2,\"minor\":1,\"bug\":0,\"build\":262,\"url\":\"%1\"}")
                            .arg(page)
                            .toUtf8());
        ProgramRun run(environment(root.path()));
        QVERIFY(startSignedIn(run, root.path(), playlist, geometry));
        QImage offered;
        QRect changed;
        // The indicator: the picture at the sidebar's left (16), from its
        // top to the button's bottom 80 points lower, nothing else changed.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         offered = settled(area);
                         if (offered.isNull() || offered == before)
                             return false;
                         changed = difference(released, offered);
                         return changed.height() >= 70;
                     },
                     30000),
                 "the update indicator never appeared");
        QVERIFY(offered.save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_update_indicator.png")));
        mService.resetScripts();
        QCOMPARE(changed.left(), 16);
        QVERIFY2(changed.height() <= 81, qPrintable(QString::number(changed.height())));
        QVERIFY2(changed.right() < 250, qPrintable(QString::number(changed.right())));
        QVERIFY2(changed.width() > 100, qPrintable(QString::number(changed.width())));

        // Download, pressed as a person would, opens the offered page.
        FakeInput input;
        QVERIFY(input.open());
        input.click(kWindow.topLeft() + QPoint(16 + 50, changed.bottom() - 10));
        QVERIFY(run.waitForLine(QStringLiteral("url"), page, 20000));
        QVERIFY(run.dialogLines().filter(QStringLiteral("message")).isEmpty());
    }

    void cleanupTestCase()
    {
        // The programs moved the tokens into the session's keychain.
        clearStoredTokens();
        mService.stop();
    }
};

KTV_TEST_MAIN(TestE2EPlaylist, QApplication, Suite::OwnFolders)

#include "tst_e2e_playlist.moc"
