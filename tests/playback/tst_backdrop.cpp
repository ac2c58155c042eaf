#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "PlaybackFixture.h"
#include "SuiteMain.h"
#include "WebTrust.h"
#include "platform/Clock.h"
#include "platform/KeyState.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "playback/BackdropWindow.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

using namespace PlaybackFixture;

namespace {
QSize screen0() { return QGuiApplication::primaryScreen()->geometry().size(); }

bool backdropGone()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return existing<BackdropWindow>() == nullptr;
}

QString missing(const QString &name) { return urlForm(QDir::temp().filePath(QStringLiteral("ktv-missing-") + name)); }

// Waits for the step that replaces `previous` with a new own-file container.
FileContainer *nextFileContainer(BackdropWindow *backdrop, QPointer<FileContainer> previous, int ms = 20000)
{
    return nextContainer(backdrop->FilePlayer, previous, ms);
}
} // namespace

class TestBackdrop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyPlaylistClosesAndShowsMainWindow();
    void opensFullScreenWithoutPointer();
    void threeClipsPlayInOrderOnScreen();
    void oneRowReplays();
    void kinds_data();
    void kinds();
    void volumes_data();
    void volumes();
    void skipRule_data();
    void skipRule();
    void skipRefusedWhileStepPending();
    void rightArrowTapBetweenPollsSkipsOnce();
    void escapeTapBetweenPollsStops();
    void escapeWinsOverRightArrow();
    void escapeRestoresEverything();
    void playlistReplacedDuringPlayback_data();
    void playlistReplacedDuringPlayback();
    void playlistEmptiedDuringPlayback();
    void playButtonStartsFromTheFirstRow();
    void everyOpeningPlaysWithPreviewsBetween();

private:
    void press(QWidget *w, Qt::Key key) { QTest::keyPress(w, key); }
    void release(QWidget *w, Qt::Key key) { QTest::keyRelease(w, key); }

    QTemporaryDir mDir;
    QString mRed, mGreen, mBlue;
};

void TestBackdrop::initTestCase()
{
    QVERIFY(mDir.isValid());
    mRed = makeClip(mDir.path(), QStringLiteral("red.mp4"), QColor(220, 0, 0), 1.5);
    mGreen = makeClip(mDir.path(), QStringLiteral("green.mp4"), QColor(0, 200, 0), 1.5);
    mBlue = makeClip(mDir.path(), QStringLiteral("blue.mp4"), QColor(0, 0, 220), 1.5);
    QVERIFY(!mRed.isEmpty() && !mGreen.isEmpty() && !mBlue.isEmpty());
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    KeyState::startTracking();
    // The YouTube page's host: a closed port on loopback.
    Settings::setForTests(Settings::ServiceHost, QStringLiteral("localhost:9"));
}

void TestBackdrop::init() { resetClock(); }

void TestBackdrop::cleanup()
{
    if (BackdropWindow *b = existing<BackdropWindow>()) {
        release(b, Qt::Key_Right);
        release(b, Qt::Key_Escape);
    }
    closeAll();
    resetClock();
    QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
    QVERIFY(QTest::qWaitFor([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return PlayerContainer::liveCount() == 0;
    }, 20000));
}

void TestBackdrop::emptyPlaylistClosesAndShowsMainWindow()
{
    mainWindowWith({});
    BackdropWindow *backdrop = play();
    QVERIFY(backdrop->isVisible());
    QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
    QVERIFY(existing<MainWindow>()->isVisible());
}

void TestBackdrop::opensFullScreenWithoutPointer()
{
    MainWindow *main = mainWindowWith({row(QStringLiteral("9"), QString())});
    main->move(100, 80);
    BackdropWindow *backdrop = play();
    QCOMPARE(backdrop->windowTitle(), QStringLiteral("Kestrova"));
    QVERIFY(backdrop->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(backdrop->windowState() & Qt::WindowFullScreen);
    QCOMPARE(backdrop->cursor().shape(), Qt::BlankCursor);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QCOMPARE(backdrop->KeyDownTimer()->mode(), ModeTimer::Multiple);
    QCOMPARE(backdrop->KeyDownTimer()->period(), 30);
    QCOMPARE(backdrop->NextSegmentTimer()->period(), 30);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->geometry() == backdrop->screen()->geometry(); }, 20000));
    QCOMPARE(backdrop->screen(), main->screen());
    QVERIFY(!backdrop->isHidden());
    // It has the keyboard, so Escape and Right arrow reach it.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == backdrop; }, 20000));
}

void TestBackdrop::threeClipsPlayInOrderOnScreen()
{
    mainWindowWith({row(QStringLiteral("0"), urlForm(mRed)), row(QStringLiteral("0"), urlForm(mGreen)),
                    row(QStringLiteral("0"), urlForm(mBlue))});
    BackdropWindow *backdrop = play();
    const QList<QColor> colours{QColor(220, 0, 0), QColor(0, 200, 0), QColor(0, 0, 220), QColor(220, 0, 0)};
    const QStringList files{mRed, mGreen, mBlue, mRed};
    FileContainer *previous = nullptr;
    for (int i = 0; i < 4; ++i) {
        FileContainer *c = nextFileContainer(backdrop, previous);
        QVERIFY2(c, qPrintable(QStringLiteral("segment %1 never started").arg(i)));
        QCOMPARE(backdrop->CurrentSegment, qint64(i % 3));
        QCOMPARE(FileContainer::resolveFilePath(c->FilePath), QFileInfo(files.at(i)).canonicalFilePath());
        // On screen 0, showing the clip's colour, while it plays.
        QVERIFY(QTest::qWaitFor([&] { return c->geometry() == QGuiApplication::primaryScreen()->geometry(); }, 20000));
        QImage shot;
        QVERIFY2(QTest::qWaitFor([&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return near(centreColour(shot), colours.at(i));
        }, 20000), qPrintable(QStringLiteral("segment %1 shows %2").arg(i).arg(centreColour(shot).name())));
        if (i == 0)
            shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/backdrop_playing.png"));
        QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Stopped; }, 20000));
        // Only the current container lives.
        QVERIFY(QTest::qWaitFor([] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return PlayerContainer::liveCount() == 1;
        }, 20000));
        previous = c;
        advanceClock(11);
    }
}

void TestBackdrop::oneRowReplays()
{
    mainWindowWith({row(QStringLiteral("0"), urlForm(mGreen))});
    BackdropWindow *backdrop = play();
    FileContainer *previous = nullptr;
    for (int i = 0; i < 2; ++i) {
        FileContainer *c = nextFileContainer(backdrop, previous);
        QVERIFY(c);
        QCOMPARE(backdrop->CurrentSegment, qint64(0));
        QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Stopped; }, 20000));
        previous = c;
        advanceClock(11);
    }
}

void TestBackdrop::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("created"); // class name, or "" for none
    QTest::newRow("empty") << QString() << "FileContainer";
    QTest::newRow("letters") << "abc" << "FileContainer";
    QTest::newRow("0") << "0" << "FileContainer";
    QTest::newRow("1.0") << "1.0" << "ZEKUContainer";
    QTest::newRow("3") << "3" << "ZEKUContainer";
    QTest::newRow("2") << "2" << "YouTubeContainer";
    QTest::newRow("4") << "4" << "";
    QTest::newRow("-1") << "-1" << "";
    QTest::newRow("2.5") << "2.5" << "";
}

void TestBackdrop::kinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, created);
    if (created == QLatin1String("YouTubeContainer") && WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    const QString source = missing(QStringLiteral("kind.mp4"));
    mainWindowWith({row(kind, source, QStringLiteral("40")), row(QStringLiteral("0"), missing(QStringLiteral("next.mp4")))});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 0; }, 20000));
    const QRect offScreen(QPoint(-screen0().width(), -screen0().height()), screen0());

    if (created == QLatin1String("FileContainer")) {
        QVERIFY(backdrop->FilePlayer);
        QCOMPARE(backdrop->FilePlayer->FilePath, source);
        QCOMPARE(backdrop->FilePlayer->Volume, qint64(40));
        QVERIFY(!backdrop->FilePlayer->IsPreview);
        QCOMPARE(backdrop->FilePlayer->geometry(), offScreen);
        QCOMPARE(backdrop->FilePlayer->StatusCheckTimer()->mode(), ModeTimer::Multiple);
    } else if (created == QLatin1String("ZEKUContainer")) {
        QVERIFY(backdrop->ZEKUPlayer);
        QCOMPARE(backdrop->ZEKUPlayer->VideoID, source);
        QCOMPARE(backdrop->ZEKUPlayer->Volume, qint64(40));
        QCOMPARE(backdrop->ZEKUPlayer->Marketing, kind == QLatin1String("3"));
        QCOMPARE(backdrop->ZEKUPlayer->geometry(), offScreen);
        QCOMPARE(backdrop->ZEKUPlayer->StatusCheckTimer()->mode(), ModeTimer::Multiple);
    } else if (created == QLatin1String("YouTubeContainer")) {
        QVERIFY(backdrop->YouTubePlayer);
        QCOMPARE(backdrop->YouTubePlayer->VideoID, source);
        QCOMPARE(backdrop->YouTubePlayer->Volume, qint64(40));
        QCOMPARE(backdrop->YouTubePlayer->geometry(), offScreen);
        QCOMPARE(backdrop->YouTubePlayer->RepositionTimer()->mode(), ModeTimer::Single);
        // The service cannot be reached here: the page never plays, the row
        // shows black for ten seconds, never less, and the loop goes on.
        QPointer<YouTubeContainer> youtube = backdrop->YouTubePlayer.data();
        QVERIFY(QTest::qWaitFor([&] { return youtube && youtube->StatusCheckTimer()->mode() == ModeTimer::Multiple; }, 20000));
        QVERIFY(waitForTicks(youtube->StatusCheckTimer(), 3));
        QVERIFY(youtube && !youtube->isClosed());
        QCOMPARE(backdrop->CurrentSegment, qint64(0));
        advanceClock(11);
        QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 1; }, 20000));
        QVERIFY(!backdrop->YouTubePlayer);
        QVERIFY(backdrop->FilePlayer);
    } else {
        QTest::qWait(150);
        QVERIFY(!backdrop->FilePlayer && !backdrop->ZEKUPlayer && !backdrop->YouTubePlayer);
        QCOMPARE(backdrop->NextSegmentTimer()->mode(), ModeTimer::Off);
        QCOMPARE(PlayerContainer::liveCount(), 0);
        // Waits on the row until Right arrow; the next row then plays.
        press(backdrop, Qt::Key_Right);
        backdrop->KeyDownTimer_Action();
        release(backdrop, Qt::Key_Right);
        QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 1; }, 20000));
        QVERIFY(backdrop->FilePlayer);
        QCOMPARE(backdrop->FilePlayer->FilePath, missing(QStringLiteral("next.mp4")));
    }
}

void TestBackdrop::volumes_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<qint64>("volume");
    QTest::addColumn<int>("playerVolume");
    QTest::newRow("55.9") << "55.9" << qint64(55) << 140;
    QTest::newRow("empty") << "" << qint64(0) << 0;
    QTest::newRow("letters") << "loud" << qint64(0) << 0;
    QTest::newRow("150") << "150" << qint64(150) << 255;
    QTest::newRow("-20") << "-20" << qint64(-20) << 0;
    QTest::newRow("100") << "100" << qint64(100) << 255;
}

void TestBackdrop::volumes()
{
    QFETCH(QString, cell);
    QFETCH(qint64, volume);
    QFETCH(int, playerVolume);
    mainWindowWith({row(QStringLiteral("0"), urlForm(mRed), cell)});
    BackdropWindow *backdrop = play();
    FileContainer *c = nextFileContainer(backdrop, nullptr);
    QVERIFY(c);
    QCOMPARE(c->Volume, volume);
    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus != MovieContainer::NotStarted; }, 20000));
    QCOMPARE(c->MoviePlayer1()->volume(), playerVolume);
}

void TestBackdrop::skipRule_data()
{
    QTest::addColumn<double>("skipAt");
    QTest::addColumn<double>("refusedAt");
    QTest::addColumn<double>("acceptedAt");
    QTest::newRow("100.9") << 100.9 << 100.95 << 101.001;
    QTest::newRow("100.0") << 100.0 << 100.99 << 101.001;
}

void TestBackdrop::skipRule()
{
    QFETCH(double, skipAt);
    QFETCH(double, refusedAt);
    QFETCH(double, acceptedAt);
    mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("a.mp4"))),
                    row(QStringLiteral("0"), missing(QStringLiteral("b.mp4"))),
                    row(QStringLiteral("0"), missing(QStringLiteral("c.mp4")))});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off); // the test polls by hand
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 0; }, 20000));
    QPointer<FileContainer> first = backdrop->FilePlayer;

    press(backdrop, Qt::Key_Right); // held down from here on
    setNow(skipAt);
    backdrop->KeyDownTimer_Action();
    QCOMPARE(backdrop->LastSkipCommand, qint64(100));
    QVERIFY(!backdrop->FilePlayer);
    QVERIFY(!first || first->isClosed());
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 1; }, 20000));

    setNow(refusedAt);
    backdrop->KeyDownTimer_Action();
    QCOMPARE(backdrop->CurrentSegment, qint64(1));
    QCOMPARE(backdrop->NextSegmentTimer()->mode(), ModeTimer::Off);
    QCOMPARE(backdrop->LastSkipCommand, qint64(100));

    setNow(acceptedAt);
    backdrop->KeyDownTimer_Action();
    QCOMPARE(backdrop->LastSkipCommand, qint64(101));
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 2; }, 20000));
    release(backdrop, Qt::Key_Right);

    // Released, the key skips nothing.
    setNow(200.0);
    backdrop->KeyDownTimer_Action();
    QCOMPARE(backdrop->LastSkipCommand, qint64(101));
}

void TestBackdrop::skipRefusedWhileStepPending()
{
    mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("a.mp4"))),
                    row(QStringLiteral("0"), missing(QStringLiteral("b.mp4")))});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    // Within the 30 ms after opening the first step is still pending.
    QCOMPARE(backdrop->NextSegmentTimer()->mode(), ModeTimer::Single);
    press(backdrop, Qt::Key_Right);
    backdrop->KeyDownTimer_Action();
    QCOMPARE(backdrop->LastSkipCommand, qint64(0));
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 0; }, 20000));
    // The first Right arrow after the first step passes at once, through the
    // window's own poll.
    backdrop->KeyDownTimer()->setMode(ModeTimer::Multiple);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 1; }, 20000));
    QVERIFY(backdrop->LastSkipCommand > 0);
    release(backdrop, Qt::Key_Right);
}

void TestBackdrop::rightArrowTapBetweenPollsSkipsOnce()
{
    mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("a.mp4"))),
                    row(QStringLiteral("0"), missing(QStringLiteral("b.mp4"))),
                    row(QStringLiteral("0"), missing(QStringLiteral("c.mp4")))});
    BackdropWindow *backdrop = play();
    int polls = 0;
    connect(backdrop->KeyDownTimer(), &ModeTimer::action, backdrop, [&] { ++polls; });
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 0 && backdrop->NextSegmentTimer()->mode() == ModeTimer::Off; }, 20000));
    // Pressed and let go again before the next poll: the window's own poll
    // sees it, and skips once.
    QTest::keyClick(backdrop, Qt::Key_Right);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 1; }, 20000));
    const qint64 skippedAt = backdrop->LastSkipCommand;
    QVERIFY(skippedAt > 0);
    // Past the one-second rule, later polls find nothing more to do.
    advanceClock(5);
    const int seen = polls;
    QVERIFY(QTest::qWaitFor([&] { return polls >= seen + 10; }, 20000));
    QCOMPARE(backdrop->CurrentSegment, qint64(1));
    QCOMPARE(backdrop->LastSkipCommand, skippedAt);
}

void TestBackdrop::escapeTapBetweenPollsStops()
{
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("a.mp4")))});
    BackdropWindow *backdrop = play();
    QVERIFY(nextFileContainer(backdrop, nullptr));
    QTest::keyClick(backdrop, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
    QVERIFY(main->isVisible());

    // A tap made before the window opened (a dialog closed with Escape) does
    // not stop the next playback.
    QTest::keyClick(main, Qt::Key_Escape);
    backdrop = play();
    int polls = 0;
    connect(backdrop->KeyDownTimer(), &ModeTimer::action, backdrop, [&] { ++polls; });
    QVERIFY(QTest::qWaitFor([&] { return polls >= 5; }, 20000));
    QVERIFY(existing<BackdropWindow>() == backdrop && backdrop->isVisible());
}

void TestBackdrop::escapeWinsOverRightArrow()
{
    mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("a.mp4"))),
                    row(QStringLiteral("0"), missing(QStringLiteral("b.mp4")))});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 0; }, 20000));
    QPointer<FileContainer> playing = backdrop->FilePlayer;
    QPointer<BackdropWindow> guard(backdrop);
    press(backdrop, Qt::Key_Escape);
    press(backdrop, Qt::Key_Right);
    backdrop->KeyDownTimer_Action();
    QVERIFY(guard);
    QCOMPARE(guard->LastSkipCommand, qint64(0));
    QCOMPARE(guard->CurrentSegment, qint64(0));
    QVERIFY(!guard->isVisible());
    QVERIFY(existing<MainWindow>()->isVisible());
    release(backdrop, Qt::Key_Right);
    release(backdrop, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
    QVERIFY(!playing);
}

void TestBackdrop::escapeRestoresEverything()
{
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), urlForm(mRed)), row(QStringLiteral("0"), urlForm(mBlue))});
    main->show();
    main->SegmentsList()->setListIndex(1);
    const QRect before = main->geometry();
    const QString textBefore = main->SegmentsList()->text();
    BackdropWindow *backdrop = play();
    QVERIFY(nextFileContainer(backdrop, nullptr));
    QVERIFY(!main->isVisible());
    // Escape through the window's own poll.
    press(backdrop, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
    release(main, Qt::Key_Escape);
    QVERIFY(main->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, 20000));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(QTest::qWaitFor([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return PlayerContainer::liveCount() == 0;
    }, 20000));
    QCOMPARE(main->geometry(), before);
    QCOMPARE(main->SegmentsList()->text(), textBefore);
    QCOMPARE(main->SegmentsList()->ListIndex(), 1);

    // The next opening starts again at the first row.
    BackdropWindow *again = play();
    QCOMPARE(again->CurrentSegment, qint64(-1));
    QCOMPARE(again->LastSkipCommand, qint64(0));
    FileContainer *c = nextFileContainer(again, nullptr);
    QVERIFY(c);
    QCOMPARE(again->CurrentSegment, qint64(0));
    QCOMPARE(c->FilePath, urlForm(mRed));
}

void TestBackdrop::playlistReplacedDuringPlayback_data()
{
    QTest::addColumn<int>("playingRow");
    QTest::addColumn<int>("newRows");
    QTest::addColumn<int>("expectedRow");
    QTest::newRow("next row of the new list") << 0 << 3 << 1;
    QTest::newRow("last row wraps") << 1 << 2 << 0;
    QTest::newRow("beyond the end wraps") << 2 << 1 << 0;
}

void TestBackdrop::playlistReplacedDuringPlayback()
{
    QFETCH(int, playingRow);
    QFETCH(int, newRows);
    QFETCH(int, expectedRow);
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("old0.mp4"))),
                                       row(QStringLiteral("0"), missing(QStringLiteral("old1.mp4"))),
                                       row(QStringLiteral("0"), missing(QStringLiteral("old2.mp4")))});
    BackdropWindow *backdrop = play();
    FileContainer *c = nextFileContainer(backdrop, nullptr);
    for (int i = 0; i < playingRow; ++i) {
        advanceClock(11);
        c = nextFileContainer(backdrop, c);
        QVERIFY(c);
    }
    QCOMPARE(backdrop->CurrentSegment, qint64(playingRow));

    QStringList lines;
    for (int i = 0; i < newRows; ++i)
        lines << row(QStringLiteral("0"), missing(QStringLiteral("new%1.mp4").arg(i))).join(QLatin1Char('\t'));
    // As a document handed to the running program replaces the playlist.
    main->SegmentsList()->RemoveAllRows();
    main->SegmentsList()->setText(lines.join(QLatin1Char('\n')));

    advanceClock(11);
    c = nextFileContainer(backdrop, c);
    QVERIFY(c);
    QCOMPARE(backdrop->CurrentSegment, qint64(expectedRow));
    QCOMPARE(c->FilePath, missing(QStringLiteral("new%1.mp4").arg(expectedRow)));
}

void TestBackdrop::playlistEmptiedDuringPlayback()
{
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), missing(QStringLiteral("a.mp4"))),
                                       row(QStringLiteral("0"), missing(QStringLiteral("b.mp4")))});
    BackdropWindow *backdrop = play();
    QVERIFY(nextFileContainer(backdrop, nullptr));
    main->SegmentsList()->RemoveAllRows();
    advanceClock(11);
    QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
    QVERIFY(main->isVisible());
}

void TestBackdrop::playButtonStartsFromTheFirstRow()
{
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), urlForm(mRed)), row(QStringLiteral("0"), urlForm(mGreen))});
    main->show();
    main->SegmentsList()->setListIndex(1);
    main->PlayButton_Action();
    QVERIFY(!main->isVisible());
    QCOMPARE(main->SegmentsList()->ListIndex(), -1);
    BackdropWindow *backdrop = existing<BackdropWindow>();
    QVERIFY(backdrop && backdrop->isVisible());
    FileContainer *c = nextFileContainer(backdrop, nullptr);
    QVERIFY(c);
    QCOMPARE(backdrop->CurrentSegment, qint64(0));
    QCOMPARE(c->FilePath, urlForm(mRed));
    QVERIFY(QTest::qWaitFor([&] { return c->MovieStatus == MovieContainer::Playing; }, 20000));
}

void TestBackdrop::everyOpeningPlaysWithPreviewsBetween()
{
    // Play, Escape, Play again, with and without a file preview between:
    // every opening shows its clips. Players are kept and handed to the next
    // container, except one whose backdrop was closed under it.
    const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220);
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), urlForm(mRed)), row(QStringLiteral("0"), urlForm(mGreen))});
    main->resize(800, 500);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const auto showsColour = [](const QColor &colour, QPoint at = QPoint(-1, -1)) {
        QImage shot;
        const auto seen = [&] { return at.x() < 0 ? centreColour(shot) : QColor(shot.pixel(at)); };
        const bool shown = QTest::qWaitFor([&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return near(seen(), colour);
        }, 20000);
        if (!shown)
            qWarning("expected %s, the screen shows %s", qPrintable(colour.name()), qPrintable(seen().name()));
        return shown;
    };

    // Rounds: two openings in a row, then a preview before each of two more.
    for (int round = 1; round <= 4; ++round) {
        QPointer<MoviePlayer> fromPreview;
        if (round >= 3) {
            auto *preview = new FileContainer;
            main->holdPreview(preview);
            preview->IsPreview = true;
            preview->FilePath = urlForm(mBlue);
            preview->EmbedWithin(main, 40, 40, 320, 180);
            preview->StatusCheckTimer()->setMode(ModeTimer::Multiple);
            fromPreview = preview->MoviePlayer1();
            QVERIFY2(showsColour(blue, main->mapToGlobal(QPoint(200, 130))), qPrintable(QStringLiteral("preview before round %1").arg(round)));
            preview->Close();
            main->FilePlayer = nullptr;
        }
        main->PlayButton_Action();
        BackdropWindow *backdrop = existing<BackdropWindow>();
        QVERIFY(backdrop);
        FileContainer *first = nextFileContainer(backdrop, nullptr);
        QVERIFY(first);
        if (fromPreview) // the preview's player, kept, plays in the backdrop
            QCOMPARE(first->MoviePlayer1(), fromPreview.data());
        QVERIFY2(showsColour(red), qPrintable(QStringLiteral("round %1, first clip").arg(round)));
        QVERIFY(QTest::qWaitFor([&] { return first->MovieStatus == MovieContainer::Stopped; }, 20000));
        advanceClock(11);
        FileContainer *second = nextFileContainer(backdrop, first);
        QVERIFY(second);
        QVERIFY2(showsColour(green), qPrintable(QStringLiteral("round %1, second clip").arg(round)));
        QPointer<MoviePlayer> inBackdrop = second->MoviePlayer1();
        // Escape, through the window's own poll.
        QTest::keyClick(backdrop, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return backdropGone(); }, 20000));
        QVERIFY(QTest::qWaitFor([] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return PlayerContainer::liveCount() == 0;
        }, 20000));
        QVERIFY(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return inBackdrop.isNull();
        }, 20000));
    }
}

KTV_TEST_MAIN(TestBackdrop, QApplication, Suite::SharedGLContexts)
#include "tst_backdrop.moc"
