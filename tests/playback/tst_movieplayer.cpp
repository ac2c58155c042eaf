/*
 * Exercises MoviePlayer's choice between a QVideoWidget path and a VideoFrameView sink path, the
 * picture it puts on screen, volume clamping, options, and the Play/Stop signals for playing,
 * sound-only, unplayable and stopped clips. It also covers the stall guard's restarts and the
 * reuse of players through take and giveBack. initTestCase generates the shared clips into a
 * temporary folder; other clips are made per test with the fixture helpers or with ffmpeg. Picture
 * checks grab the primary screen under the player and compare colours within a tolerance, so the
 * window must be exposed and not covered. cleanup restores the stall timings and the log sink,
 * which some tests change.
 */
#include <QApplication>
#include <QMediaPlayer>
#include <QDir>
#include <QProcess>
#include <QVideoWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QGuiApplication>
#include <QScreen>

#include "PlaybackFixture.h"
#include "SlowSource.h"
#include "SuiteMain.h"
#include "platform/MoviePlayer.h"
#include "platform/SystemLog.h"
#include "platform/VideoFrameView.h"

using namespace PlaybackFixture;
using VideoPath = MoviePlayer::VideoPath;
// Registers VideoPath so it can be used as a QTest data column type.
Q_DECLARE_METATYPE(MoviePlayer::VideoPath)

namespace {
// What the screen shows of a widget.
QImage onScreen(const QWidget &widget)
{
    // Grabs the desktop (window 0) at the widget's global position, so the image is what is
    // actually on screen rather than what the widget paints.
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget.width(), widget.height()).toImage();
}

// Formats a colour for failure messages.
QString text(const QColor &c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// An HD clip without sound whose colour is encoded and marked BT.709.
QString makeHdClip(const QString &dir, const QString &name, const QColor &color)
{
    const QString path = QDir(dir).filePath(name);
    QProcess ffmpeg;
    // The lavfi colour source makes a 1280x720, 25 fps, 3 s clip; name().mid(1) drops the '#',
    // e.g. QColor(40, 200, 40) gives 0x28c828. The scale filter encodes with the BT.709 matrix in
    // limited range, and the three colour flags mark the stream as BT.709.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("color=c=0x%1:s=1280x720:r=25:d=3").arg(color.name().mid(1)),
                  QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt709:out_range=tv"), QStringLiteral("-colorspace"),
                  QStringLiteral("bt709"), QStringLiteral("-color_primaries"), QStringLiteral("bt709"), QStringLiteral("-color_trc"),
                  QStringLiteral("bt709"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    // Returns an empty path on a timeout of up to 120 s or on a non-zero exit; callers check
    // isEmpty.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0 ? path : QString();
}

// Plays `clip` in a 320 x 180 player inside `window` and waits until the
// middle of the screen under it shows `colour`; `shown` is what it showed.
bool showUntil(QWidget &window, MoviePlayer &player, const QString &clip, const QColor &colour, QImage &shown)
{
    // The window sits at 40,40 on screen and the player fills all of it.
    window.setGeometry(40, 40, 320, 180);
    player.setGeometry(0, 0, 320, 180);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // The spy is made before play() so that an early Play is not missed.
    QSignalSpy play(&player, &MoviePlayer::Play);
    player.setMovie(QUrl::fromLocalFile(clip));
    player.play();
    // Waits up to 20 s for Play, then up to 20 s more for the centre to come within 12 of
    // `colour`. `shown` keeps the last grab even on failure, for the message.
    return play.wait(20000) && QTest::qWaitFor([&] {
               shown = onScreen(player);
               return near(centreColour(shown), colour, 12);
           }, 20000);
}
} // namespace

class TestMoviePlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void videoPathChoice_data();
    void videoPathChoice();
    void pictureTakesTheForcedPath();
    void showsTheClipsColour_data();
    void showsTheClipsColour();
    void stretchToFit_data();
    void stretchToFit();
    void volumeIsClamped_data();
    void volumeIsClamped();
    void optionsOnOpen();
    void clipReportsPlayThenStopAtItsEnd();
    void soundOnlyClipPlaysAndStops();
    void unplayableFileStopsWithoutPlay();
    void explicitStopReportsStopOnce();
    void stallGuardCountsFromLoaded_data();
    void stallGuardCountsFromLoaded();
    void playerIsKeptUnlessItsWindowClosed();

private:
    // Lives as long as the test object, so the clips in it last for every test.
    QTemporaryDir mDir;
    QString mClip;
    QString mStreamable; // the index first, for a source that streams
};

void TestMoviePlayer::initTestCase()
{
    QVERIFY(mDir.isValid());
    mClip = makeClip(mDir.path(), QStringLiteral("green.mp4"), QColor(0, 200, 0), 1.0);
    QVERIFY(!mClip.isEmpty());
    mStreamable = makeClip(mDir.path(), QStringLiteral("streamable.mp4"), QColor(0, 200, 0), 2.0, 160, 90, true);
    QVERIFY(!mStreamable.isEmpty());
}

void TestMoviePlayer::cleanup()
{
    // Puts back the stall timings that stallGuardCountsFromLoaded changes; its first row uses the
    // same 1500 and 5000.
    MoviePlayer::setStallTimingsForTests(1500, 5000, 250);
    SystemLog::setSinkForTests(nullptr);
}

void TestMoviePlayer::videoPathChoice_data()
{
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<VideoPath>("path");
    // Software renderers and an empty renderer string choose the sink; hardware renderers choose
    // the widget; a forced value wins over the renderer either way.
    QTest::newRow("llvmpipe") << QString() << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << VideoPath::Sink;
    QTest::newRow("softpipe") << QString() << QStringLiteral("softpipe") << VideoPath::Sink;
    QTest::newRow("SwiftShader") << QString() << QStringLiteral("Google SwiftShader") << VideoPath::Sink;
    QTest::newRow("basic render driver") << QString() << QStringLiteral("Microsoft Basic Render Driver") << VideoPath::Sink;
    QTest::newRow("no context") << QString() << QString() << VideoPath::Sink;
    QTest::newRow("Intel") << QString() << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << VideoPath::Widget;
    QTest::newRow("NVIDIA") << QString() << QStringLiteral("NVIDIA GeForce GTX 1050/PCIe/SSE2") << VideoPath::Widget;
    QTest::newRow("widget forced") << QStringLiteral("widget") << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << VideoPath::Widget;
    QTest::newRow("sink forced") << QStringLiteral("sink") << QStringLiteral("AMD Radeon RX 580") << VideoPath::Sink;
}

void TestMoviePlayer::videoPathChoice()
{
    QFETCH(QString, forced);
    QFETCH(QString, renderer);
    QFETCH(VideoPath, path);
    QCOMPARE(MoviePlayer::chooseVideoPath(forced, renderer), path);
}

void TestMoviePlayer::pictureTakesTheForcedPath()
{
    // The suite runs once with each path forced; without, this display's
    // software renderer takes the sink path.
    const QString forced = qEnvironmentVariable("KESTROVATV_VIDEO_PATH");
    // Any value other than "widget", including none, expects the sink path.
    const VideoPath expected = forced == QLatin1String("widget") ? VideoPath::Widget : VideoPath::Sink;
    QCOMPARE(MoviePlayer::videoPath(), expected);
    MoviePlayer player;
    // Exactly one of the two views exists as a child, matching the path.
    QCOMPARE(player.findChild<QVideoWidget *>() != nullptr, expected == VideoPath::Widget);
    QCOMPARE(player.findChild<VideoFrameView *>() != nullptr, expected == VideoPath::Sink);
}

void TestMoviePlayer::showsTheClipsColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("hd");
    QTest::newRow("red") << QColor(200, 40, 40) << false;
    QTest::newRow("green") << QColor(40, 200, 40) << false;
    QTest::newRow("blue") << QColor(40, 40, 200) << false;
    // BT.709 colours; read as BT.601 this green is about 28 off.
    QTest::newRow("HD green") << QColor(40, 200, 40) << true;
}

void TestMoviePlayer::showsTheClipsColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, hd);
    // For example, the HD green row gives colour-28c828-hd.mp4.
    const QString name = QStringLiteral("colour-%1%2.mp4").arg(colour.name().mid(1), hd ? QStringLiteral("-hd") : QString());
    // The tolerance of 12 in showUntil is below the roughly 28 error that reading BT.709 as BT.601
    // would cause, so a wrong matrix fails the HD row.
    const QString clip = hd ? makeHdClip(mDir.path(), name, colour) : makeClip(mDir.path(), name, colour, 3.0);
    QVERIFY(!clip.isEmpty());
    QWidget window;
    MoviePlayer player(&window);
    QImage shown;
    const bool showed = showUntil(window, player, clip, colour, shown);
    QVERIFY2(showed, qPrintable(text(centreColour(shown))));
}

void TestMoviePlayer::stretchToFit_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::newRow("kept aspect") << false;
    QTest::newRow("stretched") << true;
}

void TestMoviePlayer::stretchToFit()
{
    QFETCH(bool, stretch);
    // A 4:3 picture in a 16:9 player: 240 x 180 in the middle of 320 x 180,
    // or all of it when stretched.
    const QColor green(40, 200, 40);
    // A 160x120 (4:3) clip in the 320x180 player: kept aspect scales it to 240x180, leaving black
    // bars over x 0 to 39 and 280 to 319.
    const QString clip = makeClip(mDir.path(), QStringLiteral("four-three.mp4"), green, 3.0, 160, 120);
    QVERIFY(!clip.isEmpty());
    QWidget window;
    MoviePlayer player(&window);
    player.setOption(QStringLiteral("stretchToFit"), stretch);
    QImage shown;
    QVERIFY(showUntil(window, player, clip, green, shown));
    // Saves each grab by path and mode, for looking at after a run.
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    shown.save(QStringLiteral(KTV_BINARY_DIR "/shots/movieplayer_%1_%2.png")
                   .arg(MoviePlayer::videoPath() == VideoPath::Sink ? QStringLiteral("sink") : QStringLiteral("widget"),
                        stretch ? QStringLiteral("stretched") : QStringLiteral("kept")));
    // x = 8 and x = 311 lie inside the bars, so they are black when the aspect is kept and green
    // when stretched.
    const QColor edge = stretch ? green : QColor(Qt::black);
    // The later points x = 48 and x = 271 lie just inside the picture's 40 to 279 span in both
    // modes.
    for (QPoint p : {QPoint(8, 20), QPoint(8, 160), QPoint(311, 20), QPoint(311, 160)})
        QVERIFY2(near(shown.pixelColor(p), edge, 12), qPrintable(text(shown.pixelColor(p))));
    // Inside the kept picture, near its sides.
    for (QPoint p : {QPoint(48, 90), QPoint(271, 90)})
        QVERIFY2(near(shown.pixelColor(p), green, 12), qPrintable(text(shown.pixelColor(p))));
}

void TestMoviePlayer::volumeIsClamped_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("middle") << 127 << 127;
    QTest::newRow("full") << 255 << 255;
    // Values are clamped to 0..255 and outputVolume is volume / 255; for example, 382 gives 255
    // and 1.0, and 127 gives about 0.498.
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
    // Open arrives once after construction, with no movie set.
    QVERIFY(open.wait(20000));
    QCOMPARE(open.count(), 1);
    QVERIFY(!player.option(QStringLiteral("stretchToFit")));
    QVERIFY(player.setOption(QStringLiteral("stretchToFit"), true));
    QVERIFY(player.setOption(QStringLiteral("enableContextMenu"), false));
    QVERIFY(player.option(QStringLiteral("stretchToFit")));
    QVERIFY(!player.option(QStringLiteral("enableContextMenu")));
    QCOMPARE(player.contextMenuPolicy(), Qt::NoContextMenu);
    // An unknown option name is refused by returning false.
    QVERIFY(!player.setOption(QStringLiteral("noSuchOption"), true));
}

void TestMoviePlayer::clipReportsPlayThenStopAtItsEnd()
{
    MoviePlayer player;
    player.resize(160, 90);
    player.show();
    QSignalSpy play(&player, &MoviePlayer::Play);
    QSignalSpy stop(&player, &MoviePlayer::Stop);
    // The movie's own position and end report, as the backend gives them:
    // Stop comes once the clip (1 s) has been presented to its end.
    auto *backend = player.findChild<QMediaPlayer *>();
    QVERIFY(backend);
    qint64 furthest = 0, duration = 0;
    bool endReported = false;
    connect(backend, &QMediaPlayer::positionChanged, this, [&](qint64 p) { furthest = qMax(furthest, p); });
    connect(backend, &QMediaPlayer::mediaStatusChanged, this,
            [&](QMediaPlayer::MediaStatus s) { endReported = endReported || s == QMediaPlayer::EndOfMedia; });
    // The duration is taken at the moment Stop fires.
    connect(&player, &MoviePlayer::Stop, this, [&] { duration = backend->duration(); });
    player.setMovie(QUrl::fromLocalFile(mClip));
    player.play();
    QVERIFY(play.wait(20000));
    QCOMPARE(stop.count(), 0);
    QVERIFY(player.framesShown() > 0);
    QVERIFY(QTest::qWaitFor([&] { return stop.count() > 0; }, 20000));
    // The end counts as reached if EndOfMedia was reported or the furthest position is within 250
    // ms of the duration; for a 1000 ms clip, 760 ms passes.
    QVERIFY2(duration > 0 && furthest > 0 && (endReported || furthest >= duration - 250),
             qPrintable(QStringLiteral("%1 of %2").arg(furthest).arg(duration)));
    // Gives a late duplicate Play or Stop 300 ms to show up before counting.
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
    QVERIFY(QTest::qWaitFor([&] { return stop.count() > 0; }, 30000));
    QCOMPARE(play.count(), 1);
    QCOMPARE(stop.count(), 1);
}

void TestMoviePlayer::unplayableFileStopsWithoutPlay()
{
    QString junk = mDir.filePath(QStringLiteral("junk.mp4"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' form no media container.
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
    QVERIFY(QTest::qWaitFor([&] { return stop.count() > 0; }, 30000));
    // Play never comes, and Stop comes exactly once even after a further 200 ms.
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
    QVERIFY(play.wait(20000));
    player.stop();
    // A second stop() emits nothing more.
    player.stop();
    QCOMPARE(stop.count(), 1);
    QTest::qWait(300);
    QCOMPARE(stop.count(), 1);
}

void TestMoviePlayer::stallGuardCountsFromLoaded_data()
{
    QTest::addColumn<int>("openMs");   // the source answers each request this late
    QTest::addColumn<bool>("stalls");  // no sample ever follows the movie's headers
    QTest::addColumn<int>("noFrameMs");
    QTest::addColumn<int>("frozenMs");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<int>("minRestarts");
    // Row one opens in 6 s, longer than both guards, and still plays because the guards count from
    // loaded. Row two's 300 ms no-frame guard restarts one to three times before stopping. Row
    // three's huge no-frame time leaves only the frozen guard, which stops without restarting.
    QTest::addColumn<int>("maxRestarts");
    // Opening takes longer than either guard: it is not counted, the movie plays.
    QTest::newRow("six seconds to open") << 6000 << false << 1500 << 5000 << true << 0 << 0;
    // Loaded and showing nothing: started again a few times, then reported stopped.
    QTest::newRow("loaded, no frame") << 0 << true << 300 << 1000 << false << 1 << 3;
    // Loaded and never moving: reported stopped.
    QTest::newRow("loaded, frozen") << 0 << true << 1000000 << 1000 << false << 0 << 0;
}

void TestMoviePlayer::stallGuardCountsFromLoaded()
{
    QFETCH(int, openMs);
    QFETCH(bool, stalls);
    QFETCH(int, noFrameMs);
    QFETCH(int, frozenMs);
    QFETCH(bool, plays);
    QFETCH(int, minRestarts);
    QFETCH(int, maxRestarts);
    // In Stalls mode the source serves the streamable clip's headers, then no samples.
    SlowSource source(mStreamable, openMs, stalls ? SlowSource::Stalls : SlowSource::Whole);
    QVERIFY(source.listening());
    MoviePlayer::setStallTimingsForTests(noFrameMs, frozenMs, 50);
    MoviePlayer player;
    player.resize(160, 90);
    player.show();
    QStringList events;
    connect(&player, &MoviePlayer::Play, this, [&] { events << QStringLiteral("play"); });
    connect(&player, &MoviePlayer::Stop, this, [&] { events << QStringLiteral("stop"); });
    player.setMovie(source.url());
    player.play();
    QVERIFY(QTest::qWaitFor([&] { return events.contains(QStringLiteral("stop")); }, 60000));
    // A movie that plays reports play then stop; a stalled one reports only stop, never Play.
    const QStringList expected = plays ? QStringList{QStringLiteral("play"), QStringLiteral("stop")} : QStringList{QStringLiteral("stop")};
    QCOMPARE(events, expected);
    QVERIFY2(player.restartCount() >= minRestarts && player.restartCount() <= maxRestarts,
             qPrintable(QString::number(player.restartCount())));
    if (plays)
        QVERIFY(player.framesShown() > 0);
}

void TestMoviePlayer::playerIsKeptUnlessItsWindowClosed()
{
    QWidget first, second;
    for (QWidget *w : {&first, &second}) {
        w->setGeometry(w == &first ? 40 : 400, 40, 320, 180);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    // take gives a player for the window; giveBack hands it back to be kept for the next take.
    QPointer<MoviePlayer> player = MoviePlayer::take(&first);
    player->setGeometry(0, 0, 320, 180);
    player->show();

    // From one open window to another: the same player goes along.
    MoviePlayer::giveBack(player);
    // While its window is open, the same player is handed out again.
    QCOMPARE(MoviePlayer::take(&second), player.data());
    player->setGeometry(0, 0, 320, 180);
    player->show();

    // Its window closes under it: it is not kept, and the next owner gets a
    // player that shows its picture.
    second.close();
    MoviePlayer::giveBack(player);
    // The returned player's window has closed, so take makes a new one, and the old one is deleted
    // afterwards, which the QPointer sees as null.
    MoviePlayer *next = MoviePlayer::take(&first);
    QVERIFY(next != player.data());
    QVERIFY(QTest::qWaitFor([&] { return player.isNull(); }, 10000));
    next->setGeometry(0, 0, 320, 180);
    next->show();
    next->setMovie(QUrl::fromLocalFile(mClip));
    next->play();
    // The middle of the 320x180 player in the first window, where mClip's green (0, 200, 0) must
    // appear.
    const QPoint centre = first.mapToGlobal(QPoint(160, 90));
    QVERIFY(QTest::qWaitFor([&] {
        return near(QColor(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(centre)), QColor(0, 200, 0));
    }, 20000));
    MoviePlayer::giveBack(next);
    // The first window is still open, so the player is kept and returned again.
    QCOMPARE(MoviePlayer::take(&first), next); // its window is open: kept
}

KTV_TEST_MAIN(TestMoviePlayer, QApplication, Suite::None)
#include "tst_movieplayer.moc"
