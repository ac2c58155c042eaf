#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QGuiApplication>
#include <QScreen>

#include "PlaybackFixture.h"
#include "OwnDisplay.h"
#include "platform/MoviePlayer.h"
#include "platform/SystemLog.h"

using namespace PlaybackFixture;

class TestMoviePlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void volumeIsClamped_data();
    void volumeIsClamped();
    void optionsOnOpen();
    void clipReportsPlayThenStopAtItsEnd();
    void soundOnlyClipPlaysAndStops();
    void unplayableFileStopsWithoutPlay();
    void explicitStopReportsStopOnce();
    void silentStartIsRestarted();
    void frozenMovieIsReportedStopped();
    void keptPlayerGetsANewPictureOnlyAfterItsWindowClosed();

private:
    QTemporaryDir mDir;
    QString mClip;
};

void TestMoviePlayer::initTestCase()
{
    QVERIFY(mDir.isValid());
    mClip = makeClip(mDir.path(), QStringLiteral("green.mp4"), QColor(0, 200, 0), 1.0);
    QVERIFY(!mClip.isEmpty());
}

void TestMoviePlayer::cleanup()
{
    MoviePlayer::setStallTimingsForTests(1500, 5000, 250);
    SystemLog::setSinkForTests(nullptr);
}

void TestMoviePlayer::volumeIsClamped_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("middle") << 127 << 127;
    QTest::newRow("full") << 255 << 255;
    QTest::newRow("above") << 382 << 255;
    QTest::newRow("negative") << -4 << 0;
}

void TestMoviePlayer::volumeIsClamped()
{
    QFETCH(int, volume);
    QFETCH(int, expected);
    MoviePlayer player;
    player.setVolume(volume);
    QCOMPARE(player.volume(), expected);
    QCOMPARE(player.outputVolume(), float(expected) / 255.0f);
    QVERIFY(player.outputVolume() >= 0.0f && player.outputVolume() <= 1.0f);
}

void TestMoviePlayer::optionsOnOpen()
{
    MoviePlayer player;
    QSignalSpy open(&player, &MoviePlayer::Open);
    QVERIFY(open.wait(1000));
    QCOMPARE(open.count(), 1);
    QVERIFY(!player.option(QStringLiteral("stretchToFit")));
    QVERIFY(player.setOption(QStringLiteral("stretchToFit"), true));
    QVERIFY(player.setOption(QStringLiteral("enableContextMenu"), false));
    QVERIFY(player.option(QStringLiteral("stretchToFit")));
    QVERIFY(!player.option(QStringLiteral("enableContextMenu")));
    QCOMPARE(player.contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!player.setOption(QStringLiteral("noSuchOption"), true));
}

void TestMoviePlayer::clipReportsPlayThenStopAtItsEnd()
{
    MoviePlayer player;
    player.resize(160, 90);
    player.show();
    QSignalSpy play(&player, &MoviePlayer::Play);
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    player.setMovie(QUrl::fromLocalFile(mClip));
    QElapsedTimer t;
    t.start();
    player.play();
    QVERIFY(play.wait(5000));
    QCOMPARE(stop.count(), 0);
    QVERIFY(player.framesShown() > 0);
    QVERIFY(QTest::qWaitFor([&] { return stop.count() > 0; }, 6000));
    QVERIFY2(t.elapsed() >= 800, qPrintable(QString::number(t.elapsed())));
    QTest::qWait(300);
    QCOMPARE(play.count(), 1);
    QCOMPARE(stop.count(), 1);
    QVERIFY(!player.isPlaying());
}

void TestMoviePlayer::soundOnlyClipPlaysAndStops()
{
    QString sound = makeSoundOnlyClip(mDir.path(), QStringLiteral("tone.m4a"), 2.0);
    QVERIFY(!sound.isEmpty());
    MoviePlayer player;
    QSignalSpy play(&player, &MoviePlayer::Play);
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    player.setMovie(QUrl::fromLocalFile(sound));
    player.play();
    QVERIFY(QTest::qWaitFor([&] { return stop.count() > 0; }, 8000));
    QCOMPARE(play.count(), 1);
    QCOMPARE(stop.count(), 1);
}

void TestMoviePlayer::unplayableFileStopsWithoutPlay()
{
    QString junk = mDir.filePath(QStringLiteral("junk.mp4"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    QStringList logged;
    SystemLog::setSinkForTests([&](int level, const QString &text) {
        if (level == 1003)
            logged << text;
    });
    MoviePlayer player;
    QSignalSpy play(&player, &MoviePlayer::Play);
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    player.setMovie(QUrl::fromLocalFile(junk));
    player.play();
    QVERIFY(QTest::qWaitFor([&] { return stop.count() > 0; }, 8000));
    QCOMPARE(play.count(), 0);
    QTest::qWait(200);
    QCOMPARE(stop.count(), 1);
}

void TestMoviePlayer::explicitStopReportsStopOnce()
{
    MoviePlayer player;
    QSignalSpy play(&player, &MoviePlayer::Play);
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    player.setMovie(QUrl::fromLocalFile(mClip));
    player.play();
    QVERIFY(play.wait(5000));
    player.stop();
    player.stop();
    QCOMPARE(stop.count(), 1);
    QTest::qWait(300);
    QCOMPARE(stop.count(), 1);
}

void TestMoviePlayer::silentStartIsRestarted()
{
    // A start that shows nothing in time is started again, a few times at
    // most, and the player never hangs: it plays, or reports a stop.
    MoviePlayer::setStallTimingsForTests(30, 5000, 10);
    MoviePlayer player;
    QSignalSpy play(&player, &MoviePlayer::Play);
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    player.setMovie(QUrl::fromLocalFile(mClip));
    player.play();
    QVERIFY(QTest::qWaitFor([&] { return play.count() > 0 || stop.count() > 0; }, 8000));
    QVERIFY(player.restartCount() >= 1);
    QVERIFY(player.restartCount() <= 3);
}

void TestMoviePlayer::frozenMovieIsReportedStopped()
{
    // Nothing moves in the first few tens of milliseconds of a start; with the
    // guard that short the movie counts as frozen and is reported stopped.
    MoviePlayer::setStallTimingsForTests(100000, 30, 10);
    MoviePlayer player;
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    player.setMovie(QUrl::fromLocalFile(mClip));
    player.play();
    QVERIFY(stop.wait(2000));
    QVERIFY(!player.isPlaying());
}

void TestMoviePlayer::keptPlayerGetsANewPictureOnlyAfterItsWindowClosed()
{
    QWidget first, second;
    for (QWidget *w : {&first, &second}) {
        w->setGeometry(w == &first ? 40 : 400, 40, 320, 180);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    MoviePlayer *player = MoviePlayer::take(&first);
    player->setGeometry(0, 0, 320, 180);
    player->show();
    const int built = player->videoOutputsBuilt();

    // From one open window to another: the same video output goes along.
    MoviePlayer::giveBack(player);
    QCOMPARE(MoviePlayer::take(&second), player);
    player->setGeometry(0, 0, 320, 180);
    player->show();
    QCOMPARE(player->videoOutputsBuilt(), built);

    // Its window closes under it: the next owner gets a new one, and the
    // picture shows there.
    second.close();
    MoviePlayer::giveBack(player);
    QCOMPARE(MoviePlayer::take(&first), player);
    QCOMPARE(player->videoOutputsBuilt(), built + 1);
    player->setGeometry(0, 0, 320, 180);
    player->show();
    player->setMovie(QUrl::fromLocalFile(mClip));
    player->play();
    const QPoint centre = first.mapToGlobal(QPoint(160, 90));
    QVERIFY(QTest::qWaitFor([&] {
        return near(QColor(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(centre)), QColor(0, 200, 0));
    }, 5000));
    MoviePlayer::giveBack(player);
    QCOMPARE(MoviePlayer::take(&first)->videoOutputsBuilt(), built + 1); // open window: nothing to rebuild
}

int main(int argc, char *argv[])
{
    OwnDisplay::start(); // its windows stay off the shared display
    QApplication app(argc, argv);
    TestMoviePlayer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_movieplayer.moc"
