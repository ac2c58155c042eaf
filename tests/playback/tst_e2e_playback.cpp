// The real program plays a playlist of three own clips full screen: the
// clips' frames appear in order on the screen, Right arrow skips, Escape
// brings the main window back with its playlist.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "Isolation.h"
#include "PlaybackFixture.h"
#include "OwnDisplay.h"
#include "ProgramRun.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "XKeys.h"

using namespace PlaybackFixture;

namespace {

QColor screenCentre(QImage *shot = nullptr)
{
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (shot)
        *shot = image;
    return centreColour(image);
}

bool waitForColour(const QColor &colour, int ms, QImage *shot = nullptr)
{
    return QTest::qWaitFor([&] { return near(screenCentre(shot), colour); }, ms);
}
} // namespace

class TestE2EPlayback : public QObject
{
    Q_OBJECT

    StandinService mService;
    QTemporaryDir mClips;

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.setAccount(QString(), QString(), QStringLiteral("Dr. Smile"));
        QVERIFY(XKeys::available());
        QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    }

    void playsInOrderSkipsAndStops()
    {
        const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220);
        QStringList rows;
        for (const auto &[name, colour] : {std::pair{QStringLiteral("red.mp4"), red}, std::pair{QStringLiteral("green.mp4"), green},
                                           std::pair{QStringLiteral("blue.mp4"), blue}}) {
            const QString clip = makeClip(mClips.path(), name, colour, 8.0, 320, 180);
            QVERIFY(!clip.isEmpty());
            rows << row(QStringLiteral("0"), urlForm(clip)).join(QLatin1Char('\t'));
        }
        const QString playlist = rows.join(QLatin1Char('\n'));

        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        mService.applyToProcess(env);
        const QPair<QString, QString> tokens = mService.issueTokens();
        const QJsonObject prefs{{QStringLiteral("eula_agree"), true},
                                {QStringLiteral("access_token"), tokens.first},
                                {QStringLiteral("refresh_token"), tokens.second},
                                {QStringLiteral("autoplay"), true},
                                {QStringLiteral("playlist"), playlist}};
        QDir().mkpath(QFileInfo(programPrefsFile(root.path())).path());
        QFile f(programPrefsFile(root.path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(prefs).toJson());
        f.close();

        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), QStringLiteral("KestrovaTV for Dr. Smile")));

        // Autoplay starts the loop at the first row: its frames fill the screen.
        QImage shot;
        QVERIFY2(waitForColour(red, 10000, &shot), qPrintable(screenCentre().name()));
        shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_playing.png"));

        // Right arrow skips to the next row, then to the one after. A tap
        // shorter than the 30 ms key poll can go unseen (or fall under the
        // one-second rule): tap again until the backdrop shows black. A key
        // held longer could rightly skip twice.
        for (const QColor &next : {green, blue}) {
            bool skipped = false;
            for (int attempt = 0; attempt < 8 && !skipped; ++attempt) {
                QVERIFY(XKeys::press(XKeys::Right));
                QTest::qWait(25);
                QVERIFY(XKeys::release(XKeys::Right));
                skipped = QTest::qWaitFor([&] { return near(screenCentre(), Qt::black, 10); }, 1200);
            }
            QVERIFY2(skipped, qPrintable(screenCentre().name()));
            QVERIFY2(waitForColour(next, 8000), qPrintable(screenCentre().name()));
        }

        // Escape: the main window comes back.
        QVERIFY(XKeys::press(XKeys::Escape));
        const bool stopped = QTest::qWaitFor([&] {
            const QColor c = screenCentre(&shot);
            return !near(c, blue) && !near(c, Qt::black, 10);
        }, 3000);
        XKeys::release(XKeys::Escape);
        QVERIFY(stopped);
        shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_after_escape.png"));
        QTest::qWait(500);
        QVERIFY(!near(screenCentre(), blue));
        QCOMPARE(run.process().state(), QProcess::Running);

        // The playlist is as it was: quit the way the practice would, and read
        // what the main window stored.
        run.process().terminate();
        QVERIFY(run.process().waitForFinished(10000));
        QFile stored(programPrefsFile(root.path()));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(stored.readAll()).object().value(QStringLiteral("playlist")).toString(), playlist);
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
    // The test reads the screen and sends keys to the window that has the
    // keyboard: the program runs on the test's own display.
    OwnDisplay::start();
    QApplication app(argc, argv);
    TestE2EPlayback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_playback.moc"
