// The main window's preview box and volume slider: which container a press
// starts for each kind, where it plays, how the running preview ends, and
// what the slider writes.
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "PlaybackFixture.h"
#include "base/FileTypes.h"
#include "base/Images.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "platform/Shared.h"
#include "playback/BackdropWindow.h"
#include "playback/FileContainer.h"
#include "playback/YouTubeContainer.h"
#include "SuiteMain.h"
#include "WebTrust.h"
#include "playback/ZEKUContainer.h"
#include "playlist/MainWindow.h"
#include "playlist/PreviewCanvas.h"
#include "playlist/SegmentList.h"
#include "playlist/SegmentListModel.h"

using namespace PlaybackFixture;

namespace {
// The container a press is expected to start, stored as an int in the data columns of kinds; None
// means the press leaves nothing held.
enum Kind { None, File, Service, YouTube };

// The one container the window holds, or nullptr; *count the holders in use.
PlayerContainer *held(MainWindow *w, int *count)
{
    // If several holders are set, the last one in the order File, ZEKU, YouTube is returned;
    // callers check *count to rule that out.
    PlayerContainer *found = nullptr;
    *count = 0;
    // The casts give the braced list a single element type, since the three properties hold
    // different container classes.
    for (PlayerContainer *c : {static_cast<PlayerContainer *>(w->FilePlayer.data()),
                               static_cast<PlayerContainer *>(w->ZEKUPlayer.data()),
                               static_cast<PlayerContainer *>(w->YouTubePlayer.data())}) {
        if (c) {
            found = c;
            ++*count;
        }
    }
    return found;
}

// A preview has ended once its object is gone, which leaves the QPointer null, or once it reports
// being closed.
bool ended(const QPointer<PlayerContainer> &c) { return !c || c->isClosed(); }

// Near-black: every channel below 8 of 255.
bool isBlack(QRgb p) { return qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8; }
// Clearly red: red above 150 with green and blue below 90, so the clip's (220, 0, 0) passes with
// room to spare.
bool isRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }
} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mClip; // red, 2.5 s
    // Installed as the Dialogs instance in init; messages collects what the window shows, so a
    // test can require that none appeared.
    ModalDialogs mDialogs;

    // The MainWindow that init sets up; list() is its segment list.
    MainWindow *window() { return existing<MainWindow>(); }
    SegmentList *list() { return window()->SegmentsList(); }

    // Clicks at (3, 3) inside the preview box, near its top-left corner, which counts as a press
    // on the box.
    void press() { QTest::mouseClick(window()->PreviewBox(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); }

    // The frame a preview is embedded in: the box's rectangle in window coordinates, 20 points in
    // from each side. A 325 by 182 box gives 285 by 142.
    QRect expectedRect()
    {
        const QRect box = window()->windowRect(window()->PreviewBox());
        return box.adjusted(20, 20, -20, -20);
    }

    // A preview of each kind held by the window at once, as no press leaves
    // it but as the end steps must handle; the order they close in is noted.
    void holdOneOfEach(QStringList *order)
    {
        MainWindow *w = window();
        auto *file = new FileContainer;
        auto *service = new ZEKUContainer;
        auto *youTube = new YouTubeContainer;
        // holdPreview sets the window's property for each kind, so all three holders are set at
        // once.
        w->holdPreview(file);
        w->holdPreview(service);
        w->holdPreview(youTube);
        const QRect r = expectedRect();
        // Each container is embedded over the same frame in the window's content, where a press
        // would place it.
        for (PlayerContainer *c : {static_cast<PlayerContainer *>(file), static_cast<PlayerContainer *>(service),
                                   static_cast<PlayerContainer *>(youTube)})
            c->EmbedWithin(w->content(), r.x(), r.y(), r.width(), r.height());
        // The lambdas append to the caller's list through the pointer, so that list must outlive
        // the closing; every caller checks the order before returning.
        connect(file, &PlayerContainer::closed, this, [order] { *order << QStringLiteral("file"); });
        connect(service, &PlayerContainer::closed, this, [order] { *order << QStringLiteral("service"); });
        connect(youTube, &PlayerContainer::closed, this, [order] { *order << QStringLiteral("youtube"); });
    }

private slots:
    // A 2.5-second red 320 by 180 clip is made once in mDir and shared by all tests; the shots
    // folder collects screenshots for inspection.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mClip = makeClip(mDir.path(), QStringLiteral("red clip.mp4"), QColor(220, 0, 0), 2.5, 320, 180);
        QVERIFY(!mClip.isEmpty());
        QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
        MainWindow *w = mainWindowWith({});
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // Before each test, the clock is reset, the dialog record is emptied and reinstalled, and
    // mainWindowWith({}) is called again, so the test starts from a shown, exposed window.
    void init()
    {
        resetClock();
        mDialogs.messages.clear();
        mDialogs.whileOpen = nullptr;
        Dialogs::setInstance(&mDialogs);
        mainWindowWith({});
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // The YouTube preview is closed and its property cleared before closeAll. The test then waits
    // up to 20 s until containersGone reports no container left, so none carries over into the
    // next test.
    void cleanup()
    {
        if (MainWindow *w = existing<MainWindow>()) {
            if (w->YouTubePlayer)
                w->YouTubePlayer->Close();
            w->YouTubePlayer = nullptr;
        }
        closeAll();
        resetClock();
        QVERIFY(QTest::qWaitFor(containersGone, 20000));
    }

    // ---- what a press starts ------------------------------------------

    void kinds_data()
    {
        // kind and volume are the cell texts, container is the Kind expected, and marketing and
        // volumeValue are the flag and volume the new container should carry.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<int>("container");
        QTest::addColumn<bool>("marketing");
        QTest::addColumn<qint64>("volumeValue");
        QTest::newRow("0") << "0" << "75" << int(File) << false << qint64(75);
        QTest::newRow("empty") << "" << "75" << int(File) << false << qint64(75);
        // A kind that is not a number starts a file preview like 0, and the volume 99.9 loses its
        // fraction to give 99.
        QTest::newRow("letters") << "abc" << "99.9" << int(File) << false << qint64(99);
        // "0.0" reads as kind 0, and an empty volume cell gives 0.
        QTest::newRow("0.0") << "0.0" << "" << int(File) << false << qint64(0);
        QTest::newRow("1") << "1" << "40" << int(Service) << false << qint64(40);
        // "1.0" counts as kind 1, so the number matters, not the text.
        QTest::newRow("1.0") << "1.0" << "100" << int(Service) << false << qint64(100);
        // Kind 3 is a service preview with Marketing set, and 55.5 becomes 55.
        QTest::newRow("3") << "3" << "55.5" << int(Service) << true << qint64(55);
        QTest::newRow("2") << "2" << "30" << int(YouTube) << false << qint64(30);
        // Kinds 4, 1.5 and -1 start nothing, though the running preview still ends.
        QTest::newRow("4") << "4" << "100" << int(None) << false << qint64(0);
        QTest::newRow("1.5") << "1.5" << "100" << int(None) << false << qint64(0);
        QTest::newRow("-1") << "-1" << "100" << int(None) << false << qint64(0);
    }

    // Each kind, pressed while a file preview of the same row plays: that
    // one ends first, whatever the kind starts.
    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, volume);
        QFETCH(int, container);
        QFETCH(bool, marketing);
        QFETCH(qint64, volumeValue);
        if (container == YouTube && WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason());
        MainWindow *w = window();
        const QString source = urlForm(mClip);
        list()->AddRow(row(QStringLiteral("0"), source));
        list()->setListIndex(0);
        // The row's kind is still "0" from row(), so this first press starts a file preview for
        // the second press to end.
        press();
        QPointer<PlayerContainer> running = w->FilePlayer.data();
        QVERIFY(running);

        // The cells change while that preview plays; the next press must end it before acting on
        // the new kind.
        list()->setCell(0, SegmentListModel::KindColumn, kind);
        list()->setCell(0, SegmentListModel::VolumeColumn, volume);
        press();
        QVERIFY(ended(running));
        int holders = 0;
        PlayerContainer *now = held(w, &holders);
        if (container == None) {
            QCOMPARE(holders, 0);
            return;
        }
        QCOMPARE(holders, 1);
        // The new container is a fresh object, not the file preview reused.
        QVERIFY(now != running.data());
        // Embedded over the frame, in the window, on top.
        QCOMPARE(now->parentWidget(), w->content());
        QCOMPARE(now->geometry(), expectedRect());
        QVERIFY(now->isVisible());
        // The widget found at the frame's centre is the container or one of its children, so no
        // sibling covers it.
        QWidget *onTop = w->content()->childAt(expectedRect().center());
        QVERIFY(onTop == now || now->isAncestorOf(onTop));
        switch (container) {
        case File: {
            FileContainer *c = w->FilePlayer;
            QVERIFY(c);
            QVERIFY(c->IsPreview);
            QCOMPARE(c->FilePath, source);
            QCOMPARE(c->Volume, volumeValue);
            // A file or service preview is made but not yet playing, with a repeating status timer
            // and its reposition timer off; a YouTube preview's reposition timer fires once
            // instead.
            QCOMPARE(c->MovieStatus, qint64(MovieContainer::NotStarted));
            QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Multiple);
            QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Off);
            break;
        }
        case Service: {
            ZEKUContainer *c = w->ZEKUPlayer;
            QVERIFY(c);
            QVERIFY(c->IsPreview);
            QCOMPARE(c->Marketing, marketing);
            QCOMPARE(c->VideoID, source);
            QCOMPARE(c->Volume, volumeValue);
            QCOMPARE(c->MovieStatus, qint64(MovieContainer::NotStarted));
            QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Multiple);
            QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Off);
            break;
        }
        case YouTube: {
            YouTubeContainer *c = w->YouTubePlayer;
            QVERIFY(c);
            QVERIFY(c->IsPreview);
            QCOMPARE(c->VideoID, source);
            QCOMPARE(c->Volume, volumeValue);
            QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Single);
            break;
        }
        }
    }

    // The preview plays the row's file in the frame, stretched over it.
    void filePreviewPlaysInTheFrame()
    {
        // Volume 60 in the row reaches the movie player through MovieContainer::playerVolume, and
        // the player fills the container from its own (0, 0).
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("0"), urlForm(mClip), QStringLiteral("60")));
        list()->setListIndex(0);
        press();
        QPointer<FileContainer> c = w->FilePlayer.data();
        QVERIFY(c);
        QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Playing; }, 20000));
        QCOMPARE(c->MoviePlayer1()->volume(), MovieContainer::playerVolume(60));
        // The row holds the clip as a URL, and the player gets the canonical local file for it.
        QCOMPARE(c->MoviePlayer1()->movie(), QUrl::fromLocalFile(QFileInfo(mClip).canonicalFilePath()));
        QCOMPARE(c->MoviePlayer1()->geometry(), QRect(QPoint(0, 0), expectedRect().size()));
        QVERIFY(mDialogs.messages.isEmpty());

        // On the screen: the clip's red inside the frame, the box's black
        // around it.
        QImage shot;
        const QRect r = expectedRect();
        const QPoint origin = w->content()->mapTo(w, QPoint(0, 0));
        // Grabs the whole window from the screen, crops the frame shifted by where the content
        // widget lies in the window, and checks its centre colour. This is retried for up to 20 s
        // until the first picture has been drawn.
        auto grab = [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
            return near(centreColour(shot.copy(r.translated(origin))), QColor(220, 0, 0));
        };
        QVERIFY2(QTest::qWaitFor(grab, 20000), "the clip's picture never showed in the frame");
        QVERIFY(shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/preview-playing.png")));
        const QRect box = w->windowRect(w->PreviewBox()).translated(origin);
        const QRect frame = r.translated(origin);
        // Inside the box but outside the frame is black, just inside the frame is red at two
        // opposite corners, and 3 points left of the frame is black again.
        QVERIFY(isBlack(shot.pixel(box.left() + 5, box.top() + 5)));
        QVERIFY(isBlack(shot.pixel(box.right() - 5, box.top() + 5)));
        QVERIFY(isRed(shot.pixel(frame.left() + 3, frame.top() + 3)));
        QVERIFY(isRed(shot.pixel(frame.right() - 3, frame.bottom() - 3)));
        QVERIFY(isBlack(shot.pixel(frame.left() - 3, frame.center().y())));
    }

    // Two presses on one row: the first preview goes, a new one starts from
    // the beginning of the file.
    void twoPressesOnOneRow()
    {
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("0"), urlForm(mClip)));
        list()->setListIndex(0);
        press();
        QPointer<FileContainer> first = w->FilePlayer.data();
        QVERIFY(QTest::qWaitFor([&] { return first && first->MovieStatus == MovieContainer::Playing; }, 20000));
        // The second press on the same row ends the playing preview instead of leaving it running.
        press();
        QVERIFY(ended(first.data()));
        QPointer<FileContainer> second = w->FilePlayer.data();
        QVERIFY(second && second != first);
        // Right after the press, the new container has not started, so it begins the file afresh
        // rather than taking over the first one's position.
        QCOMPARE(second->MovieStatus, qint64(MovieContainer::NotStarted));
        QVERIFY(QTest::qWaitFor([&] { return second && second->MovieStatus == MovieContainer::Playing; }, 20000));
        QCOMPARE(second->MoviePlayer1()->movie(), QUrl::fromLocalFile(QFileInfo(mClip).canonicalFilePath()));
    }

    void pressWithoutSelectionEndsAndStartsNothing()
    {
        if (WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason()); // a YouTube preview makes a web view
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("0"), urlForm(mClip)));
        // AddRow leaves no row selected.
        QCOMPARE(list()->ListIndex(), -1);
        QStringList order;
        holdOneOfEach(&order);
        // With no selection, a press only ends what is held: YouTube first, then file, then
        // service. The row stays in the list.
        press();
        QCOMPARE(order, (QStringList{"youtube", "file", "service"}));
        int holders = 0;
        held(w, &holders);
        QCOMPARE(holders, 0);
        QCOMPARE(list()->ListCount(), 1);
    }

    // ---- how a running preview ends -----------------------------------

    void endPaths_data()
    {
        // Lists each way a held preview ends, with the order the three containers close in; only a
        // layout pass closes the YouTube one last.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("order");
        const QStringList press{"youtube", "file", "service"};
        QTest::newRow("press") << "press" << press;
        QTest::newRow("selection change") << "selection" << press;
        QTest::newRow("selection cleared") << "cleared" << press;
        QTest::newRow("play") << "play" << press;
        QTest::newRow("layout pass") << "layout" << QStringList{"file", "service", "youtube"};
    }

    void endPaths()
    {
        if (WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason()); // a YouTube preview makes a web view
        QFETCH(QString, path);
        QFETCH(QStringList, order);
        MainWindow *w = window();
        // Kind 4 starts nothing, so a press here only ends the held previews.
        list()->AddRow(row(QStringLiteral("4"), QStringLiteral("a")));
        list()->AddRow(row(QStringLiteral("4"), QStringLiteral("b")));
        list()->setListIndex(0);
        QStringList closed;
        holdOneOfEach(&closed);
        if (path == QLatin1String("press"))
            press();
        else if (path == QLatin1String("selection"))
            list()->setListIndex(1);
        else if (path == QLatin1String("cleared"))
            list()->setListIndex(-1);
        else if (path == QLatin1String("play"))
            QTest::mouseClick(w->PlayButton(), Qt::LeftButton);
        else
            w->resize(w->width() + 40, w->height());
        // The layout path widens the window by 40 points. Closing can finish after the trigger, so
        // the test waits for all three closed signals.
        QVERIFY(QTest::qWaitFor([&] { return closed.size() == 3; }, 20000));
        QCOMPARE(closed, order);
        int holders = 0;
        held(w, &holders);
        QCOMPARE(holders, 0);
        // A BackdropWindow may exist at this point; it is closed and awaited so the next test
        // starts without one.
        if (BackdropWindow *backdrop = existing<BackdropWindow>())
            backdrop->close();
        QVERIFY(QTest::qWaitFor([&] { return !existing<BackdropWindow>(); }, 20000));
    }

    // A file preview whose movie has stopped ends by itself once ten seconds
    // have passed since it opened, and lets go of its property.
    void filePreviewEndsByItselfAndClearsItsProperty()
    {
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("0"), urlForm(mClip)));
        list()->setListIndex(0);
        press();
        QPointer<FileContainer> c = w->FilePlayer.data();
        // The 2.5-second clip reaches Stopped well within the wait.
        QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Stopped; }, 20000));
        // Stopped, but not yet ten seconds after the opening: it stays.
        QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
        QVERIFY(c && !c->isClosed());
        QCOMPARE(w->FilePlayer.data(), c.data());
        // Moving the clock 11 seconds on puts the opening more than ten seconds back, so the
        // preview ends by itself.
        advanceClock(11);
        QVERIFY(QTest::qWaitFor([&] { return ended(c.data()); }, 20000));
        QVERIFY(w->FilePlayer.isNull());
        // Ending the preview leaves the row selected.
        QCOMPARE(list()->ListIndex(), 0);
    }

    void servicePreviewStoppedEndClearsItsProperty()
    {
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("1"), QStringLiteral("brushing-basics-red")));
        list()->setListIndex(0);
        press();
        QPointer<ZEKUContainer> c = w->ZEKUPlayer.data();
        QVERIFY(c);
        // The status is forced to Stopped only after the first status check, and the clock is then
        // moved past ten seconds, so the service container ends by itself.
        QVERIFY(waitForTicks(c->StatusCheckTimer(), 1));
        c->MovieStatus = MovieContainer::Stopped;
        advanceClock(11);
        QVERIFY(QTest::qWaitFor([&] { return ended(c.data()); }, 20000));
        QVERIFY(w->ZEKUPlayer.isNull());
    }

    // Whatever the kinds, one preview at a time.
    void onePreviewAcrossKinds()
    {
        if (WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason()); // a YouTube preview makes a web view
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("0"), urlForm(mClip)));
        list()->setListIndex(0);
        QPointer<PlayerContainer> before;
        // The kinds cycle so each follows several others. After every press, the previous
        // container has ended, and exactly one is held and visible in the content widget.
        for (const char *kind : {"0", "1", "2", "3", "0", "2", "1"}) {
            list()->setCell(0, SegmentListModel::KindColumn, QString::fromLatin1(kind));
            press();
            QVERIFY(ended(before));
            int holders = 0;
            before = held(w, &holders);
            QCOMPARE(holders, 1);
            QVERIFY(before);
            int shown = 0;
            for (PlayerContainer *c : w->content()->findChildren<PlayerContainer *>())
                shown += c->isVisible() ? 1 : 0;
            QCOMPARE(shown, 1);
        }
    }

    // The play picture lies over the box; a press on it is a press on the box.
    void playPictureCountsAsAPress()
    {
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("0"), urlForm(mClip)));
        list()->setListIndex(0);
        // The picture is visible once a row is selected.
        QVERIFY(w->PlayButtonImage()->isVisible());
        // A press in the window where the picture is.
        const QPoint onPicture = w->PlayButtonImage()->mapTo(w, w->PlayButtonImage()->rect().center());
        // Clicking the window handle at the picture's centre sends the press through the window,
        // so whichever widget lies there receives it.
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, onPicture);
        QVERIFY(w->FilePlayer);
    }

    // ---- the slider ----------------------------------------------------

    void sliderDuringServicePreview_data()
    {
        // value is the slider setting, cell is the text written to the row, and player is the
        // service player's volume. The numbers fit value × 255 / 100 with the fraction dropped: 50
        // gives 127.5, so 127, and 1 gives 2.55, so 2.
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("player");
        QTest::newRow("50") << 50 << "50" << 127;
        QTest::newRow("100") << 100 << "100" << 255;
        QTest::newRow("1") << 1 << "1" << 2;
        QTest::newRow("0") << 0 << "0" << 0;
    }

    void sliderDuringServicePreview()
    {
        QFETCH(int, value);
        QFETCH(QString, cell);
        QFETCH(int, player);
        MainWindow *w = window();
        // A kind 3 row with volume 37; selecting it moves the slider to 37.
        list()->AddRow(row(QStringLiteral("3"), QStringLiteral("welcome-green"), QStringLiteral("37")));
        list()->setListIndex(0);
        QCOMPARE(w->VolumeSlider()->value(), 37);
        press();
        QPointer<ZEKUContainer> c = w->ZEKUPlayer.data();
        QVERIFY(c);
        // During a service preview, the slider writes both the row's volume cell and the player's
        // volume.
        w->VolumeSlider()->setValue(value);
        QCOMPARE(list()->Cell(0, SegmentListModel::VolumeColumn), cell);
        QCOMPARE(c->MoviePlayer1()->volume(), player);
    }

    void sliderLeavesOtherPreviewsAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file") << "0";
        QTest::newRow("youtube") << "2";
    }

    // For a file or YouTube preview, the slider writes only the cell: the container keeps its
    // Volume of 80, and a playing file keeps its loudness.
    void sliderLeavesOtherPreviewsAlone()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("2") && WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason());
        MainWindow *w = window();
        list()->AddRow(row(kind, urlForm(mClip), QStringLiteral("80")));
        list()->setListIndex(0);
        press();
        if (kind == QLatin1String("0")) {
            QPointer<FileContainer> c = w->FilePlayer.data();
            QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Playing; }, 20000));
            const int loudness = c->MoviePlayer1()->volume();
            QCOMPARE(loudness, MovieContainer::playerVolume(80));
            w->VolumeSlider()->setValue(20);
            QCOMPARE(c->MoviePlayer1()->volume(), loudness);
            QCOMPARE(c->Volume, qint64(80));
        } else {
            QPointer<YouTubeContainer> c = w->YouTubePlayer.data();
            QVERIFY(c);
            w->VolumeSlider()->setValue(20);
            QCOMPARE(c->Volume, qint64(80));
        }
        QCOMPARE(list()->Cell(0, SegmentListModel::VolumeColumn), QStringLiteral("20"));
    }

    // With no row selected, moving the slider changes no cell anywhere, so the list's full text
    // stays the same.
    void sliderWithoutSelectionWritesNoCell()
    {
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("10")));
        list()->AddRow(row(QStringLiteral("0"), QStringLiteral("b"), QStringLiteral("90")));
        QCOMPARE(list()->ListIndex(), -1);
        const QString before = list()->text();
        for (int v : {5, 60, 100})
            w->VolumeSlider()->setValue(v);
        QCOMPARE(list()->text(), before);
    }

    // A service preview that has ended by itself may still be held: the
    // cell is written all the same and nothing else happens.
    void sliderAfterServicePreviewEnded()
    {
        // After Close, the window's property still points at the closed container. The slider
        // still writes the cell then, and again once the container is gone; a later press starts a
        // new service preview that is not closed.
        MainWindow *w = window();
        list()->AddRow(row(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("10")));
        list()->setListIndex(0);
        press();
        QPointer<ZEKUContainer> c = w->ZEKUPlayer.data();
        QVERIFY(c);
        c->Close();
        QCOMPARE(w->ZEKUPlayer.data(), c.data());
        w->VolumeSlider()->setValue(70);
        QCOMPARE(list()->Cell(0, SegmentListModel::VolumeColumn), QStringLiteral("70"));
        QVERIFY(QTest::qWaitFor(containersGone, 20000));
        w->VolumeSlider()->setValue(71);
        QCOMPARE(list()->Cell(0, SegmentListModel::VolumeColumn), QStringLiteral("71"));
        press();
        QVERIFY(w->ZEKUPlayer && !w->ZEKUPlayer->isClosed());
    }

    // ---- the box -------------------------------------------------------

    void boxOf325By182()
    {
        // The box is sized 325 by 182 and rendered onto white, so any black in the image comes
        // from the box's own painting.
        if (WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason()); // a YouTube preview makes a web view
        MainWindow *w = window();
        PreviewCanvas *box = w->PreviewBox();
        box->resize(325, 182);
        QImage image(box->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        image.save(QStringLiteral(KTV_BINARY_DIR "/shots/preview-box.png"));

        // The frame covers exactly (20, 20) to (304, 161): black all around.
        for (int y : {30, 90, 150}) {
            // Across the frame, columns 19 and 305 are black but 20 and 304 are not; down it, row
            // 19 is black but 20 and 161 are not.
            QVERIFY(isBlack(image.pixel(19, y)));
            QVERIFY(!isBlack(image.pixel(20, y)));
            QVERIFY(!isBlack(image.pixel(304, y)));
            QVERIFY(isBlack(image.pixel(305, y)));
        }
        for (int x : {40, 120, 250, 280}) {
            QVERIFY(isBlack(image.pixel(x, 19)));
            QVERIFY(!isBlack(image.pixel(x, 20)));
            QVERIFY(!isBlack(image.pixel(x, 161)));
        }
        // The frame picture is scaled, not cropped: its middle is the middle.
        const QImage frame = Images::TVScreen().toImage();
        QVERIFY(near(QColor(image.pixel(162, 90)), QColor(frame.pixel(frame.width() / 2, frame.height() / 2)), 24));
        // The dot picture's top-left at (133, 157): its red lies in the
        // middle of the 58-point strip, below the frame too.
        const QImage dot = Images::reddot().toImage();
        // Takes the bounding box of red pixels in the render, then in the dot picture alone; their
        // offset must be exactly (133, 157), where the dot is drawn.
        int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
        for (int y = 0; y < 182; ++y)
            for (int x = 0; x < 325; ++x)
                if (isRed(image.pixel(x, y))) {
                    minX = qMin(minX, x), maxX = qMax(maxX, x), minY = qMin(minY, y), maxY = qMax(maxY, y);
                }
        QVERIFY2(maxX >= 0, "no red dot below the frame");
        int dotMinX = INT_MAX, dotMaxX = -1, dotMinY = INT_MAX, dotMaxY = -1;
        for (int y = 0; y < dot.height(); ++y)
            for (int x = 0; x < dot.width(); ++x)
                if (isRed(dot.pixel(x, y))) {
                    dotMinX = qMin(dotMinX, x), dotMaxX = qMax(dotMaxX, x);
                    dotMinY = qMin(dotMinY, y), dotMaxY = qMax(dotMaxY, y);
                }
        QCOMPARE(minX, 133 + dotMinX);
        QCOMPARE(maxX, 133 + dotMaxX);
        QCOMPARE(minY, 157 + dotMinY);
        QCOMPARE(maxY, 157 + dotMaxY);

        // A preview of this box plays at its left + 20, top + 20, 285 x 142.
        list()->AddRow(row(QStringLiteral("2"), QStringLiteral("abc")));
        list()->setListIndex(0);
        press();
        QVERIFY(w->YouTubePlayer);
        const QRect boxRect = w->windowRect(box);
        // A YouTube preview for this box gets the frame from expectedRect: 325 − 40 = 285 wide and
        // 182 − 40 = 142 high.
        QCOMPARE(w->YouTubePlayer->geometry(), QRect(boxRect.left() + 20, boxRect.top() + 20, 285, 142));
        w->ResizeLayout();
    }
};

KTV_TEST_MAIN(TestPreview, QApplication, Suite::PrivateHome | Suite::SharedGLContexts, FileTypes::Initialize)

#include "tst_preview.moc"
