/*
 * Tests FileContainer, the movie container that plays a local clip either as the backdrop's
 * full-screen player or as a preview embedded in the main window. The tests drive a test clock
 * (setNow, advanceClock, resetClock) and count StatusCheckTimer ticks, showing that a segment ends
 * only once ten seconds have passed since StartTime, whatever status the movie reached.
 * initTestCase makes the clips with ffmpeg and shows one main window, which every test then
 * fetches with existing<MainWindow>(). init and cleanup reset the clock and the dialog record,
 * close every container and wait until all are gone, so each test starts with none.
 */
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "PlaybackFixture.h"
#include "SuiteMain.h"
#include "platform/Clock.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "platform/Shared.h"
#include "platform/SystemLog.h"
#include "playback/BackdropWindow.h"
#include "playlist/MainWindow.h"

using namespace PlaybackFixture;

namespace {
// Where previews are embedded, in main-window coordinates; the tests compare geometry with it and
// sample pixels at its middle row, y 45 of 90.
const QRect kPreviewRect(40, 40, 320, 90);

// A movie container whose opening fails, to watch the error logging.
class FailingContainer : public MovieContainer
{
protected:
    // The text and code are joined in the log as "The movie could not be opened. Error Code: 42",
    // which errorsInAStatusCheckAreLogged checks.
    void startMovie() override { throw PlaybackError{QStringLiteral("The movie could not be opened"), 42}; }
    bool requestedPreviewEnds() const override { return true; }
    bool previewFollowsResize() const override { return true; }
};
} // namespace

class TestFileContainer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resolvesUrlForms_data();
    void resolvesUrlForms();
    void volumeScale_data();
    void volumeScale();
    void backdropFilePlaysMovesAndEndsAfterStop();
    void backdropMissingFileEndsAfterTenSecondsWithoutClearing();
    void previewPlaysStretchedAndClearsItsHolder();
    void previewMissingFileShowsOneMessage_data();
    void previewMissingFileShowsOneMessage();
    void previewThatNeverPlaysClosesItself();
    void previewFollowsResize();
    void unknownStatusDoesNothing();
    void emptyPathEndsByTheRule();
    void errorsInAStatusCheckAreLogged();
    void closingTwiceIsHarmless();
    void playerIsKeptForTheNextContainer();

private:
    // Builds a preview the way the main window holds one, and switches its status timer to
    // Multiple so it keeps ticking; the tests count those ticks with waitForTicks.
    FileContainer *preview(const QString &filePath, qint64 volume = 100);

    QTemporaryDir mDir;
    QString mClip;    // 1.5 s red
    QString mHalves;  // 4:3, left red, right blue
    // Records the text of each message box, and runs whileOpen while a box is open; init clears
    // both before every test.
    ModalDialogs mDialogs;
};

void TestFileContainer::initTestCase()
{
    QVERIFY(mDir.isValid());
    mClip = makeClip(mDir.path(), QStringLiteral("red clip.mp4"), QColor(220, 0, 0), 1.5);
    QVERIFY(!mClip.isEmpty());
    // Left half red, right half blue, 4:3.
    mHalves = mDir.filePath(QStringLiteral("halves.mp4"));
    // Two 60x90 solid clips are stacked side by side with hstack into 120x90 (4:3), 3 s at 25 fps,
    // red left and blue right.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("color=c=0xdc0000:s=60x90:r=25:d=3"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=0x0000dc:s=60x90:r=25:d=3"),
                  QStringLiteral("-filter_complex"), QStringLiteral("hstack"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), mHalves});
    // If ffmpeg is missing or exits non-zero, the whole test case fails here.
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    // An empty playlist; 400x200 leaves room for kPreviewRect, since 40+320 = 360 and 40+90 = 130.
    MainWindow *main = mainWindowWith({});
    main->resize(400, 200);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void TestFileContainer::init()
{
    resetClock();
    mDialogs.messages.clear();
    // whileOpen may capture locals of an earlier test by reference, so it must not survive into
    // the next one.
    mDialogs.whileOpen = nullptr;
}

void TestFileContainer::cleanup()
{
    closeAll();
    resetClock();
    // The sink set in errorsInAStatusCheckAreLogged captures a local list by reference, so it is
    // dropped after each test.
    SystemLog::setSinkForTests(nullptr);
    // Containers are deleted later, not at once, so the next test waits until none are left.
    QVERIFY(QTest::qWaitFor(containersGone, 20000));
}

FileContainer *TestFileContainer::preview(const QString &filePath, qint64 volume)
{
    MainWindow *main = existing<MainWindow>();
    auto *c = new FileContainer;
    main->holdPreview(c);
    c->IsPreview = true;
    c->FilePath = filePath;
    c->Volume = volume;
    c->MovieStatus = 0;
    c->EmbedWithin(main, kPreviewRect.x(), kPreviewRect.y(), kPreviewRect.width(), kPreviewRect.height());
    c->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    return c;
}

void TestFileContainer::resolvesUrlForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("found");
    const QString clip = mClip;
    // The link is made while the rows are built; the "link to the file" row expects the canonical
    // path of mClip, so resolution follows links.
    QFile::link(clip, mDir.filePath(QStringLiteral("link.mp4")));
    // The clip's name has a space, so the fully encoded form carries %20 and the decoded form a
    // plain space.
    QTest::newRow("file URL, space escaped") << QUrl::fromLocalFile(clip).toString(QUrl::FullyEncoded) << true;
    QTest::newRow("file URL, decoded") << QUrl::fromLocalFile(clip).toString() << true;
    QTest::newRow("plain absolute path") << clip << true;
    QTest::newRow("link to the file") << urlForm(mDir.filePath(QStringLiteral("link.mp4"))) << true;
    QTest::newRow("missing") << urlForm(mDir.filePath(QStringLiteral("gone.mp4"))) << false;
    QTest::newRow("folder") << urlForm(mDir.path()) << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("relative name") << QStringLiteral("red clip.mp4") << false;
    QTest::newRow("web address") << QStringLiteral("https://example.com/red.mp4") << false;
}

void TestFileContainer::resolvesUrlForms()
{
    QFETCH(QString, form);
    QFETCH(bool, found);
    const QString resolved = FileContainer::resolveFilePath(form);
    if (found)
        QCOMPARE(resolved, QFileInfo(mClip).canonicalFilePath());
    else
        QVERIFY2(resolved.isEmpty(), qPrintable(resolved));
}

// Besides the shared rows, these check clamping: 150 gives 255, -5 gives 0, and a value near the
// qint64 maximum still gives 255.
void TestFileContainer::volumeScale_data()
{
    addVolumeScaleRows();
    QTest::newRow("150") << qint64(150) << 255;
    QTest::newRow("-5") << qint64(-5) << 0;
    QTest::newRow("huge") << qint64(9000000000000000000LL) << 255;
}

void TestFileContainer::volumeScale()
{
    QFETCH(qint64, volume);
    QFETCH(int, player);
    QCOMPARE(MovieContainer::playerVolume(volume), player);
}

void TestFileContainer::backdropFilePlaysMovesAndEndsAfterStop()
{
    // The row's volume of 50 reaches the player as 127, checked below.
    mainWindowWith({row(QStringLiteral("0"), urlForm(mClip), QStringLiteral("50"))});
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    QVERIFY(QTest::qWaitFor([&] { return backdrop->FilePlayer; }, 20000));
    QPointer<FileContainer> c = backdrop->FilePlayer;
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    const QRect screen0 = QGuiApplication::primaryScreen()->geometry();
    // Until the reposition timer fires, the container sits parked one screen width and height up
    // and left, wholly off the screen.
    const QRect offScreen(-screen0.width(), -screen0.height(), screen0.width(), screen0.height());

    // The reposition follows play() by its 500 ms timer; the container is
    // moved by that timer and not before.
    bool repositioned = false;
    // Set when the reposition timer fires, so movedEarly can catch any move into view that happens
    // before it.
    connect(c->RepositionTimer(), &ModeTimer::action, this, [&] { repositioned = true; });
    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus != MovieContainer::NotStarted; }, 20000));
    QCOMPARE(c->MoviePlayer1()->volume(), 127);
    QVERIFY(c->MoviePlayer1()->isPlaying());
    QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Single);
    QCOMPARE(c->RepositionTimer()->period(), 500);
    QCOMPARE(c->geometry(), offScreen);
    // The player already fills a screen-sized area inside the container, even while the container
    // is off screen.
    QCOMPARE(c->MoviePlayer1()->geometry(), QRect(QPoint(0, 0), screen0.size()));
    bool movedEarly = false;
    QVERIFY(QTest::qWaitFor([&] {
        movedEarly = movedEarly || (c->geometry() != offScreen && !repositioned);
        return c->geometry() == screen0;
    }, 20000));
    QVERIFY(repositioned);
    QVERIFY(!movedEarly);
    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Playing; }, 20000));
    QVERIFY(c->MoviePlayer1()->option(QStringLiteral("stretchToFit")));
    QVERIFY(!c->MoviePlayer1()->option(QStringLiteral("enableContextMenu")));

    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Stopped; }, 20000));
    // Stopped, but never before StartTime + 10 s.
    setNow(c->StartTime + 9.0);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    QCOMPARE(ended.count(), 0);
    QVERIFY(c && !c->isClosed());
    QCOMPARE(backdrop->FilePlayer.data(), c.data());

    // At StartTime + 10.5 s the next check ends it; true here, where the movie played, while the
    // missing-file and failing cases below report false.
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QVERIFY(!c || c->isClosed());
    // The backdrop moves on by putting a new container in FilePlayer.
    QVERIFY(QTest::qWaitFor([&] { return backdrop->FilePlayer && backdrop->FilePlayer.data() != c.data(); }, 20000));
    QVERIFY(mDialogs.messages.isEmpty());
}

void TestFileContainer::backdropMissingFileEndsAfterTenSecondsWithoutClearing()
{
    const QString gone = urlForm(mDir.filePath(QStringLiteral("moved away.mp4")));
    mainWindowWith({row(QStringLiteral("0"), gone)});
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    QVERIFY(QTest::qWaitFor([&] { return backdrop->FilePlayer; }, 20000));
    QPointer<FileContainer> c = backdrop->FilePlayer;
    bool heldAtEnd = false;
    // Records whether the backdrop still held this container when it ended, that is, it was not
    // cleared first.
    connect(c.data(), &MovieContainer::segmentEnded, this, [&] { heldAtEnd = backdrop->FilePlayer.data() == c.data(); });
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 7));
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    // The missing file never gets past Requested, so the container stays off screen and the
    // backdrop shows black; unlike a preview, the backdrop shows no message box.
    QVERIFY(c->geometry().bottom() < 0); // never moved into view: the backdrop shows black
    QCOMPARE(ended.count(), 0);

    advanceClock(10.5);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QVERIFY(heldAtEnd);
    QVERIFY(mDialogs.messages.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return backdrop->FilePlayer && backdrop->FilePlayer.data() != c.data(); }, 20000));
}

void TestFileContainer::previewPlaysStretchedAndClearsItsHolder()
{
    MainWindow *main = existing<MainWindow>();
    QPointer<FileContainer> c = preview(urlForm(mHalves));
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Playing; }, 20000));
    // A preview never uses the reposition timer; it stays at kPreviewRect.
    QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Off); // a preview is never moved
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 7));
    QCOMPARE(c->geometry(), kPreviewRect);
    QImage shot;
    QVERIFY(QTest::qWaitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QPoint origin = main->mapToGlobal(kPreviewRect.topLeft());
        QColor left = shot.pixelColor(origin + QPoint(4, 45));
        // At x 4 and x 315 of the 320-wide preview; a 4:3 picture kept to its aspect in 320x90
        // would be only 120 wide and centred, so both samples would fall outside it, and red and
        // blue there show it is stretched.
        QColor right = shot.pixelColor(origin + QPoint(kPreviewRect.width() - 5, 45));
        return near(left, QColor(220, 0, 0)) && near(right, QColor(0, 0, 220));
    }, 20000));
    shot.copy(main->frameGeometry()).save(QStringLiteral(KTV_BINARY_DIR "/shots/file_preview_stretched.png"));

    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Stopped; }, 20000));
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 2));
    QCOMPARE(ended.count(), 0);
    // The clock was reset in init, so 11 s passes the ten-second mark after StartTime.
    advanceClock(11);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    // An ended preview clears the main window's FilePlayer.
    QVERIFY(!main->FilePlayer);
    QVERIFY(mDialogs.messages.isEmpty());
}

void TestFileContainer::previewMissingFileShowsOneMessage_data()
{
    QTest::addColumn<double>("boxOpenFor"); // seconds the clock moves while the box is open
    QTest::newRow("dismissed within ten seconds") << 2.0;
    QTest::newRow("dismissed after ten seconds") << 11.0;
}

void TestFileContainer::previewMissingFileShowsOneMessage()
{
    QFETCH(double, boxOpenFor);
    MainWindow *main = existing<MainWindow>();
    int statusWhileOpen = -1;
    int endsWhileOpen = 0;
    QPointer<FileContainer> c;
    // Runs inside the modal box: the clock moves by boxOpenFor and events flow for 400 ms, then
    // the status and closed state are recorded for the checks below.
    mDialogs.whileOpen = [&] {
        // A modal box keeps events flowing; the container must not check
        // (and so must not end or ask again) meanwhile.
        advanceClock(boxOpenFor);
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        statusWhileOpen = int(c->MovieStatus);
        endsWhileOpen = c->isClosed() ? 1 : 0;
    };
    c = preview(urlForm(mDir.filePath(QStringLiteral("renamed.mp4"))));
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    bool heldAtEnd = false;
    connect(c.data(), &MovieContainer::segmentEnded, this, [&] { heldAtEnd = main->FilePlayer.data() == c.data(); });

    QVERIFY(QTest::qWaitFor([&] { return !mDialogs.messages.isEmpty(); }, 20000));
    QCOMPARE(mDialogs.messages, QStringList{FileContainer::missingFileMessage()});
    QCOMPARE(statusWhileOpen, int(MovieContainer::Requested));
    QCOMPARE(endsWhileOpen, 0);
    // With 11 s passed while the box was open, the ten-second rule already holds when the
    // interrupted check resumes; with 2 s, three more checks pass, and 9 s more (11 in all) ends
    // it.
    if (boxOpenFor > 10.0) {
        // The check that showed the box ends the preview once it is dismissed.
        QCOMPARE(ended.count(), 1);
    } else {
        QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
        QCOMPARE(ended.count(), 0);
        advanceClock(9.0);
        QVERIFY(ended.wait(20000));
    }
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QVERIFY(heldAtEnd);
    QVERIFY(!c || c->isClosed());
    // Later checks must not show the box again.
    QTest::qWait(300);
    QCOMPARE(mDialogs.messages.size(), 1);
}

void TestFileContainer::previewThatNeverPlaysClosesItself()
{
    QString junk = mDir.filePath(QStringLiteral("not a movie.mp4"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 8192 bytes of 'k', a file that exists but never plays.
    f.write(QByteArray(8192, 'k'));
    f.close();
    QPointer<FileContainer> c = preview(urlForm(junk));
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    // Fifteen checks without reaching Playing and without ending; unlike a missing file, no
    // message box follows.
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 15));
    QVERIFY(c->MovieStatus != MovieContainer::Playing);
    QCOMPARE(ended.count(), 0);
    advanceClock(11);
    QVERIFY(ended.wait(20000));
    QVERIFY(!c || c->isClosed());
    QVERIFY(mDialogs.messages.isEmpty());
}

void TestFileContainer::previewFollowsResize()
{
    QPointer<FileContainer> c = preview(urlForm(mClip));
    QCOMPARE(c->MoviePlayer1()->size(), kPreviewRect.size());
    c->resize(200, 120);
    QCOMPARE(c->MoviePlayer1()->size(), QSize(200, 120));
}

void TestFileContainer::unknownStatusDoesNothing()
{
    QPointer<FileContainer> c = preview(urlForm(mClip));
    // 7 is outside the statuses the container knows.
    c->MovieStatus = 7;
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    // Even past the ten seconds, an unknown status neither ends the segment, loads a movie nor
    // changes status.
    advanceClock(11);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 4));
    QCOMPARE(ended.count(), 0);
    QVERIFY(c->MoviePlayer1()->movie().isEmpty());
    QCOMPARE(c->MovieStatus, qint64(7));
}

void TestFileContainer::emptyPathEndsByTheRule()
{
    QPointer<FileContainer> c = preview(QString());
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    QCOMPARE(ended.count(), 0);
    QVERIFY(c->MoviePlayer1()->movie().isEmpty());
    advanceClock(11);
    QVERIFY(ended.wait(20000));
    // An empty path loads nothing, shows one message box, and still ends once the ten seconds
    // pass.
    QCOMPARE(mDialogs.messages.size(), 1);
}

void TestFileContainer::errorsInAStatusCheckAreLogged()
{
    QList<QPair<int, QString>> logged;
    SystemLog::setSinkForTests([&](int level, const QString &text) { logged.append({level, text}); });
    MainWindow *main = existing<MainWindow>();
    // Not held by the main window, so the connect below closes it on segmentEnded, as its holder
    // would.
    auto *c = new FailingContainer;
    // Its holder closes it when it ends.
    connect(c, &PlayerContainer::segmentEnded, c, [c] { c->Close(); });
    c->IsPreview = true;
    QSignalSpy ended(c, &MovieContainer::segmentEnded);
    c->EmbedWithin(main, 0, 0, 100, 100);
    c->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    QVERIFY(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 20000));
    // The thrown error is logged once, and the timer keeps running in Multiple mode, so checks go
    // on after the throw.
    QCOMPARE(logged.at(0).first, 1003);
    QCOMPARE(logged.at(0).second, QStringLiteral("The movie could not be opened. Error Code: 42"));
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Multiple);
    // The segment then ends by the status-1 branch.
    advanceClock(11);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    // Checks after the throw do not log again.
    QCOMPARE(logged.size(), 1);
}

void TestFileContainer::closingTwiceIsHarmless()
{
    QPointer<FileContainer> c = preview(urlForm(mClip));
    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Playing; }, 20000));
    QSignalSpy closed(c.data(), &PlayerContainer::closed);
    c->Close();
    c->Close();
    // The second Close emits nothing more; the first hides the container, stops the player and
    // turns the timer Off.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!c->isVisible());
    QVERIFY(!c->MoviePlayer1()->isPlaying());
    QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Off);
    QVERIFY(QTest::qWaitFor(containersGone, 20000));
    // The container is deleted after closing, so the guarded pointer becomes null.
    QVERIFY(!c);

    // A holder may close it the way it closes any widget.
    QPointer<FileContainer> d = preview(urlForm(mClip));
    QVERIFY(QTest::qWaitFor([&] { return d->MovieStatus == MovieContainer::Playing; }, 20000));
    // QWidget::close stops the player just as Close does.
    d->close();
    QVERIFY(d->isClosed());
    QVERIFY(!d->MoviePlayer1()->isPlaying());
    QVERIFY(QTest::qWaitFor(containersGone, 20000));
    QVERIFY(!d);
}

void TestFileContainer::playerIsKeptForTheNextContainer()
{
    QPointer<FileContainer> first = preview(urlForm(mClip));
    QVERIFY(QTest::qWaitFor([&] { return first->MovieStatus == MovieContainer::Playing; }, 20000));
    QPointer<MoviePlayer> player = first->MoviePlayer1();
    first->Close();
    QVERIFY(QTest::qWaitFor(containersGone, 20000));
    // Closing leaves the player alive and stopped; keptCount is bounded between one and two.
    QVERIFY(player); // kept, not destroyed with its container
    QVERIFY(!player->isPlaying());
    QVERIFY(MoviePlayer::keptCount() >= 1 && MoviePlayer::keptCount() <= 2);

    // The next container gets it, with its Open event (and so its options) again.
    QPointer<FileContainer> second = preview(urlForm(mClip), 50);
    // The next container takes the same player and parents it, and applies its options and volume
    // again: 50 gives 127 once more, and the player fills the new preview rectangle.
    QCOMPARE(second->MoviePlayer1(), player.data());
    QCOMPARE(player->parentWidget(), second.data());
    QVERIFY(QTest::qWaitFor([&] { return second->MovieStatus == MovieContainer::Playing; }, 20000));
    QVERIFY(player->option(QStringLiteral("stretchToFit")));
    QVERIFY(!player->option(QStringLiteral("enableContextMenu")));
    QCOMPARE(player->volume(), 127);
    QCOMPARE(player->geometry(), QRect(QPoint(0, 0), kPreviewRect.size()));
}

KTV_TEST_MAIN(TestFileContainer, QApplication, Suite::None)
#include "tst_filecontainer.moc"
