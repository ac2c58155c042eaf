// The real program plays a playlist of own clips full screen: the clips'
// frames appear in order on the screen, Right arrow skips, Escape brings the
// main window back with its playlist, and every later Play of the same run
// plays the clips again. A playlist that mixes the kinds plays each row in
// its own container, the service's videos streamed from the stand-in (whose
// CA the system's store holds for this run, as the media backend trusts only
// that store).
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
#include "ProgramRun.h"
#include "FakeInput.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "SuiteMain.h"
#include "SystemTrust.h"
#include "WebTrust.h"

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

const char kMainTitle[] = "KestrovaTV for Dr. Smile";

// Keys and clicks as a person gives them, to the program on this display.
FakeInput &input()
{
    static FakeInput instance;
    return instance;
}

bool showsMainWindow()
{
    const QColor c = screenCentre();
    return !near(c, Qt::black, 10);
}

// Clicks the main window's Play button (32 pixels wide, centred 36 pixels in
// from the bottom-right corner); true once the main window gives way.
bool pressPlay()
{
    return QTest::qWaitFor(showsMainWindow, 10000) && input().clickFromBottomRight(QString::fromLatin1(kMainTitle), 36, 36) &&
           QTest::qWaitFor([] { return !showsMainWindow(); }, 10000);
}
} // namespace

class TestE2EPlayback : public QObject
{
    Q_OBJECT

    StandinService mService;
    QTemporaryDir mClips;

    // The program's environment under root, signed in, with the playlist.
    QProcessEnvironment environment(const QString &root, const QString &playlist, bool autoplay)
    {
        QProcessEnvironment env = programEnvironment(root);
        mService.applyToProcess(env);
        const QPair<QString, QString> tokens = mService.issueTokens();
        const QJsonObject prefs{{QStringLiteral("eula_agree"), true},
                                {QStringLiteral("access_token"), tokens.first},
                                {QStringLiteral("refresh_token"), tokens.second},
                                {QStringLiteral("autoplay"), autoplay},
                                {QStringLiteral("playlist"), playlist}};
        writeProgramPrefs(root, prefs);
        return env;
    }

    // Playlist text of own clips of these colours, made once per name.
    QString clipsPlaylist(const QList<std::pair<QString, QColor>> &clips, double seconds)
    {
        QStringList rows;
        for (const auto &[name, colour] : clips) {
            QString clip = mClips.filePath(name);
            if (!QFileInfo::exists(clip))
                clip = makeClip(mClips.path(), name, colour, seconds, 320, 180);
            if (clip.isEmpty())
                return QString();
            rows << row(QStringLiteral("0"), urlForm(clip)).join(QLatin1Char('\t'));
        }
        return rows.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.setAccount(QString(), QString(), QStringLiteral("Dr. Smile"));
        QVERIFY(input().open());
        // Over the full-screen playback, which takes the keys.
        input().moveTo(QGuiApplication::primaryScreen()->geometry().center());
        QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
        QString problem;
        QVERIFY2(SystemTrust::add(mService.caFile(), &problem), qPrintable(problem));
    }

    void mixedKindsPlayInOrderSkipAndStop_data()
    {
        // One row per kind, each with a colour of its own; the service's
        // slugs name their colours. The rows play in this order.
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("sources"); // for kind 0 the clip's file name
        QTest::addColumn<QStringList>("colours");
        QTest::newRow("own file, education, greeting")
            << QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")}
            << QStringList{QStringLiteral("mixed-red.mp4"), QStringLiteral("healthy-gums-green"), QStringLiteral("spring-smiles-blue")}
            << QStringList{QStringLiteral("#dc0000"), QStringLiteral("#00ff00"), QStringLiteral("#0000ff")};
        // The YouTube page plays its yellow clip for 4 s, then its title ends it.
        QTest::newRow("own file, education, YouTube, greeting")
            << QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
            << QStringList{QStringLiteral("mixed-red.mp4"), QStringLiteral("healthy-gums-green"), QStringLiteral("tube-yellow-end4"),
                           QStringLiteral("spring-smiles-blue")}
            << QStringList{QStringLiteral("#dc0000"), QStringLiteral("#00ff00"), QStringLiteral("#ffff00"), QStringLiteral("#0000ff")};
    }

    void mixedKindsPlayInOrderSkipAndStop()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, colours);
        QStringList rows;
        QList<QColor> shades;
        for (int i = 0; i < kinds.size(); ++i) {
            QString source = sources.at(i);
            shades << QColor(colours.at(i));
            if (kinds.at(i) == QLatin1String("0")) {
                QString clip = mClips.filePath(source);
                if (!QFileInfo::exists(clip))
                    clip = makeClip(mClips.path(), source, shades.last(), 3.0, 320, 180);
                QVERIFY(!clip.isEmpty());
                source = urlForm(clip);
            }
            rows << row(kinds.at(i), source).join(QLatin1Char('\t'));
        }
        QTemporaryDir root;
        QProcessEnvironment env = environment(root.path(), rows.join(QLatin1Char('\n')), true);
        if (kinds.contains(QStringLiteral("2"))) {
            // The page player's web view trusts the stand-in through the
            // program's HOME.
            QString problem;
            QVERIFY2(WebTrust::trustCa(mService.caFile(), &problem, env.value(QStringLiteral("HOME"))), qPrintable(problem));
        }
        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), QString::fromLatin1(kMainTitle)));

        // Autoplay: every row in order, full screen, each for its ten seconds,
        // until every row has shown and the last row shows. A YouTube page
        // that did not start within its ten seconds is passed over, as the
        // program's rule says, and shows in the next round of the loop.
        ColourLog seen(shades);
        QImage shot;
        const auto everyRowShown = [&] {
            for (const QString &colour : colours) {
                if (!seen.seen.contains(colour))
                    return false;
            }
            return seen.seen.last() == colours.last();
        };
        const bool all = QTest::qWaitFor([&] {
            seen.look(screenCentre());
            return !seen.seen.isEmpty() && (everyRowShown() || !inLoopOrder(seen.seen, colours));
        }, 40000 + 30000 * int(colours.size()));
        QVERIFY2(all && everyRowShown() && inLoopOrder(seen.seen, colours),
                 qPrintable(QStringLiteral("showed %1, screen now %2").arg(seen.seen.join(QLatin1Char(' ')), screenCentre(&shot).name())));
        (void)screenCentre(&shot);
        shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_mixed_last_row.png"));

        // Right arrow: from the last row round to the first, then on to the
        // second (and on past a YouTube row), each a short tap more than a
        // second after the last skip.
        QList<int> skips{0, 1};
        const int youTubeRow = int(kinds.indexOf(QStringLiteral("2")));
        if (youTubeRow >= 0) {
            for (int next = 2; next <= youTubeRow + 1 && next < kinds.size(); ++next)
                skips << next;
        }
        for (int next : skips) {
            QTest::qWait(1500);
            input().key("Right");
            QVERIFY2(waitForColour(shades.at(next), 20000), qPrintable(QStringLiteral("row %1 did not follow the skip, screen %2")
                                                                          .arg(next).arg(screenCentre().name())));
        }

        // Escape: the main window comes back.
        input().key("Escape");
        QVERIFY2(QTest::qWaitFor([&] {
            const QColor c = screenCentre(&shot);
            return showsMainWindow() && !near(c, shades.at(skips.last()));
        }, 20000), qPrintable(screenCentre().name()));
        QCOMPARE(run.process().state(), QProcess::Running);
        // Each service video was streamed with a storage token of its own.
        const int serviceRows = int(kinds.count(QStringLiteral("1")) + kinds.count(QStringLiteral("3")));
        QVERIFY(mService.requests(QStringLiteral("/api/sas-token")).size() >= serviceRows + 1);
        run.process().terminate();
        QVERIFY(run.process().waitForFinished(10000));
    }

    void playsInOrderSkipsAndStops()
    {
        const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220);
        const QString playlist = clipsPlaylist({{QStringLiteral("red.mp4"), red}, {QStringLiteral("green.mp4"), green},
                                                {QStringLiteral("blue.mp4"), blue}}, 8.0);
        QVERIFY(!playlist.isEmpty());

        QTemporaryDir root;
        ProgramRun run(environment(root.path(), playlist, true));
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), QStringLiteral("KestrovaTV for Dr. Smile")));

        // Autoplay starts the loop at the first row: its frames fill the screen.
        QImage shot;
        QVERIFY2(waitForColour(red, 20000, &shot), qPrintable(screenCentre().name()));
        shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_playing.png"));

        // Right arrow skips to the next row, then to the one after: one short
        // tap each, made more than a second after the last skip.
        for (const QColor &next : {green, blue}) {
            QTest::qWait(2000);
            input().key("Right");
            QVERIFY2(QTest::qWaitFor([&] { return near(screenCentre(), Qt::black, 10); }, 20000), qPrintable(screenCentre().name()));
            QVERIFY2(waitForColour(next, 10000), qPrintable(screenCentre().name()));
        }

        // Escape: the main window comes back.
        input().keyDown("Escape");
        const bool stopped = QTest::qWaitFor([&] {
            const QColor c = screenCentre(&shot);
            return !near(c, blue) && !near(c, Qt::black, 10);
        }, 10000);
        input().keyUp("Escape");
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

    void everyPlayOfOneRunPlaysTheClipsInOrder()
    {
        // Play, watch both clips follow each other, Escape; three times in one
        // run of the program, as a waiting room that pauses the TV does.
        const QColor yellow(230, 220, 0), magenta(210, 0, 210);
        const QString playlist = clipsPlaylist({{QStringLiteral("yellow.mp4"), yellow}, {QStringLiteral("magenta.mp4"), magenta}}, 3.0);
        QVERIFY(!playlist.isEmpty());
        QTemporaryDir root;
        ProgramRun run(environment(root.path(), playlist, false));
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), QString::fromLatin1(kMainTitle)));
        QImage shot;
        for (int round = 1; round <= 3; ++round) {
            QVERIFY2(pressPlay(), qPrintable(QStringLiteral("round %1: Play did not start").arg(round)));
            // Each segment lasts at least ten seconds of the program's clock.
            ColourLog colours({yellow, magenta});
            const QStringList expected{yellow.name(), magenta.name()};
            const bool both = QTest::qWaitFor([&] {
                colours.look(screenCentre());
                return colours.seen.size() >= expected.size();
            }, 40000);
            QVERIFY2(both && colours.seen.mid(0, 2) == expected,
                     qPrintable(QStringLiteral("round %1 showed %2, screen now %3")
                                    .arg(round).arg(colours.seen.join(QLatin1Char(' ')), screenCentre(&shot).name())));
            if (round == 3)
                shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_third_play.png"));

            // A short tap, let go before the program's next look at the keys.
            input().key("Escape");
            QVERIFY2(QTest::qWaitFor([&] {
                const QColor c = screenCentre();
                return !near(c, Qt::black, 10) && !near(c, yellow) && !near(c, magenta);
            }, 20000), qPrintable(QStringLiteral("round %1: no main window after Escape").arg(round)));
        }
        QCOMPARE(run.process().state(), QProcess::Running);
        run.process().terminate();
        QVERIFY(run.process().waitForFinished(10000));
    }

    void cleanupTestCase()
    {
        // The programs moved the tokens into the session's keychain.
        clearStoredTokens();
        SystemTrust::remove();
        mService.stop();
    }
};

KTV_TEST_MAIN(TestE2EPlayback, QApplication, Suite::OwnFolders)

#include "tst_e2e_playback.moc"
