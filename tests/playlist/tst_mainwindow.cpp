// The main window driven as the practice uses it: its layout, the playlist
// list, playlist files and handed-over documents, and its life cycle.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include "SuiteMain.h"
#include "RecordingDialogs.h"
#include "PlaylistSuite.h"
#include "shell/App.h"
#include "base/FileTypes.h"
#include "base/MainMenuBar.h"
#include "base/ModernPreferences.h"
#include "base/ProgramState.h"
#include "platform/Autostart.h"
#include "platform/ModeTimer.h"
#include "MemorySecretStore.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "platform/WindowPlacement.h"
#include "playback/BackdropWindow.h"
#include "playlist/AddPlaylistItemButton.h"
#include "playlist/CheckForUpdates.h"
#include "base/Canvas.h"
#include "playlist/MainWindow.h"
#include "playlist/PlaylistText.h"
#include "playlist/SegmentList.h"
#include "playlist/SegmentListModel.h"

namespace {
// Shortcut to the preferences object shared by the whole process; tests set keys on it before
// opening a window and read it back afterwards to see what the window stored.
ModernPreferences::Prefs *prefs() { return ModernPreferences::Preferences(); }

// Builds a five-column row in the list's column order: kind, source, an empty third column, title
// and volume. The source is "src-" plus the title, so row("1", "Edu") gives {"1", "src-Edu", "",
// "Edu", "100"}, which the list stores as "1\tsrc-Edu\t\tEdu\t100".
QStringList row(const QString &kind, const QString &title, const QString &volume = QStringLiteral("100"))
{
    return {kind, QStringLiteral("src-") + title, QString(), title, volume};
}

// Reads column 3, the title, of each row from top to bottom, so order checks compare plain string
// lists; an empty list gives an empty result.
QStringList titles(SegmentList *list)
{
    QStringList out;
    for (int r = 0; r < list->ListCount(); ++r)
        out << list->Cell(r, 3);
    return out;
}

// Fails the running test through QVERIFY when writeWholeFile reports that the bytes could not be
// written.
void writeFile(const QString &path, const QByteArray &bytes) { QVERIFY(writeWholeFile(path, bytes)); }
QByteArray readFile(const QString &path) { return readWholeFile(path); }

// qGray folds red, green and blue into one weighted brightness from 0 to 255; the pixel checks
// compare a row number's brightest pixel with its row background through it.
int lightness(QRgb rgb) { return qGray(rgb); }
} // namespace

// Drives the main window as a whole: each test opens a window, acts on it through its widgets,
// menu items, timers or the recorded dialogs, and checks the widgets and the stored preferences.
// init starts every test from cleared preferences and fresh dialog records, and cleanup deletes
// the windows again.
class TestMainWindow : public QObject
{
    Q_OBJECT

    MemorySecretStore mSecrets;
    // Recording replacement for the program's dialogs: tests queue answers in nextOpenPaths and
    // nextSavePaths and read back titles, filters, messages, opened folders and URLs. A dialog
    // with no queued path acts as cancelled, which several tests rely on.
    RecordingDialogs *mDialogs = nullptr;
    // Scratch folder for the files the tests create; it is shared by all tests and removed only
    // with the test object, so tests use distinct file names.
    QTemporaryDir mDir;

    // Every test that needs a fresh window opens it through this one helper.
    static MainWindow *openWindow() { return openMainWindow(); }

    // Sets each preference the window reads or writes to a null QVariant, which the window treats
    // as absent (onlyLeftStored relies on that). Without it, geometry, a playlist or sign-in
    // values stored by one test would be restored by the next test's window.
    void clearStored()
    {
        for (const char *key : {"playlist", "autoplay", "winTop", "winLeft", "winWidth", "winHeight", "winMaximized",
                                "name", "access_token", "refresh_token"})
            prefs()->Set(QString::fromLatin1(key), QVariant());
    }

    // Writes a short text file under the given name in the scratch folder and returns its full
    // path; the rows built from it hold only its URL and file name, so the contents do not matter.
    QString moviePath(const QString &name)
    {
        const QString path = mDir.filePath(name);
        writeFile(path, QByteArray("not really a movie"));
        return path;
    }

    // Sends the events straight to the viewport, the widget on which the item view receives drags,
    // offering both copy and move with no modifier held. The caller keeps ownership of the mime
    // data.
    static void sendDrop(SegmentList *list, QMimeData *data, const QPoint &pos)
    {
        // The sequence a real drag delivers: enter, move, drop.
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
    }

private slots:
    // Installs the in-memory secret store before the preferences are initialised and loaded, and
    // creates the dialogs once; init installs them for each test. The shots folder is made here so
    // every screenshot test can save into it.
    void initTestCase()
    {
        SecretStore::setInstance(&mSecrets);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        prefs()->Load();
        mDialogs = new RecordingDialogs;
        QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    }

    // Assigning a fresh RecordingDialogs keeps the same object, so the installed pointer stays
    // valid while every queued path and recorded message of the previous test is dropped. The
    // document to open is cleared so a new window's open-file timer does not pick up one left by
    // an earlier test.
    void init()
    {
        clearStored();
        *mDialogs = RecordingDialogs();
        Dialogs::setInstance(mDialogs);
        ProgramState::instance().clearFileToOpen();
    }

    // Deletes the backdrop window before the main window, then runs pending events so nothing
    // queued for the deleted windows reaches the next test.
    void cleanup()
    {
        delete existing<BackdropWindow>();
        delete existing<MainWindow>();
        QCoreApplication::processEvents();
    }

    // Deleted only after the last test's cleanup, since init installed it as the dialogs instance
    // for every window.
    void cleanupTestCase()
    {
        delete mDialogs;
        ModernPreferences::Reset();
    }

    // ---- layout --------------------------------------------------------

    void resizeLayout_data()
    {
        // Expected geometry per window width, all at a height of 600: the list width, the preview
        // box in window coordinates, the volume slider and label tops, and the top left of the
        // play picture.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<int>("sliderTop");
        QTest::addColumn<int>("labelTop");
        QTest::addColumn<QPoint>("play");
        // At the design width the list is 451 wide and the box 451 x 266 at x 728. Each extra
        // pixel of width adds about half a pixel to both: 1600 is 400 wider, giving 451 + 200 =
        // 651 and a box left of 728 + 200 = 928, and the box height grows in proportion to 384.
        QTest::newRow("design 1200") << 1200 << 451 << QRect(728, 34, 451, 266) << 310 << 306 << QPoint(921, 135);
        // One extra pixel rounds the widths up to 452, yet the box left also moves by one, so the
        // box ends 20 pixels from the window's edge instead of 21.
        QTest::newRow("one wider 1201") << 1201 << 452 << QRect(729, 34, 452, 266) << 310 << 306 << QPoint(923, 135);
        // The slider sits 10 pixels below the box (34 + 384 + 10 = 428) and its label 4 pixels
        // above that; the play picture moves by half the box's growth, from (921, 135) to (1221,
        // 194), so it stays centred in the box.
        QTest::newRow("1600") << 1600 << 651 << QRect(928, 34, 651, 384) << 428 << 424 << QPoint(1221, 194);
    }

    void resizeLayout()
    {
        QFETCH(int, width);
        QFETCH(int, listWidth);
        QFETCH(QRect, box);
        QFETCH(int, sliderTop);
        QFETCH(int, labelTop);
        QFETCH(QPoint, play);
        MainWindow *w = openWindow();
        // Only the size changes while left and top stay; the wait covers both the window and its
        // content widget reaching the new width before anything is measured.
        w->setBounds(w->Left(), w->Top(), width, 600);
        QVERIFY(QTest::qWaitFor([&] { return w->Width() == width && w->content()->width() == width; }, 20000));
        QCOMPARE(w->SegmentsList()->width(), listWidth);
        // The list keeps its top left at (267, 34) at every width; its height is the window height
        // less 54, here 546.
        QCOMPARE(w->SegmentsList()->geometry().topLeft(), QPoint(267, 34));
        QCOMPARE(w->SegmentsList()->height(), 546);
        QCOMPARE(w->windowRect(w->PreviewBox()), box);
        QCOMPARE(w->VolumeSlider()->y(), sliderTop);
        QCOMPARE(w->VolumeLabel()->y(), labelTop);
        QCOMPARE(w->PreviewLabel()->x(), box.left());
        QCOMPARE(w->windowRect(w->PlayButtonImage()).topLeft(), play);
        // The box's right edge lies 21 pixels from the window's edge at an
        // even width, 20 at an odd one; the right-anchored controls keep
        // their distances.
        QCOMPARE(width - (box.left() + box.width()), width % 2 == 0 ? 21 : 20);
        // QRect::right() is left + width - 1, hence the extra 1 in each gap: the play button keeps
        // 20 pixels to the right and to the bottom edge.
        QCOMPARE(width - w->PlayButton()->geometry().right() - 1, 20);
        QCOMPARE(600 - w->PlayButton()->geometry().bottom() - 1, 20);
        // The slider and the help label are anchored to the right edge: at 1200 the slider starts
        // at 1080 and the help label at 1038.
        QCOMPARE(w->VolumeSlider()->x(), width - 120);
        QCOMPARE(w->windowRect(w->HelpCenterLabel()).left(), width - 162);
    }

    void taller()
    {
        MainWindow *w = openWindow();
        w->setBounds(w->Left(), w->Top(), 1200, 800);
        QVERIFY(QTest::qWaitFor([&] { return w->content()->height() == 800; }, 20000));
        // The height grows by 200 and the list and the sidebar canvas take all of it (546 + 200 =
        // 746, 600 + 200 = 800), while bottom-anchored controls move down: the play button to y
        // 748 and the version label to y 778.
        QCOMPARE(w->SegmentsList()->height(), 746);
        QCOMPARE(w->PurpleSidebarCanvas()->height(), 800);
        QCOMPARE(w->PlayButton()->geometry().topLeft(), QPoint(1148, 748));
        QCOMPARE(w->VersionLabel()->geometry().topLeft(), QPoint(16, 778));
        // The preview box and the volume controls follow the width only.
        QCOMPARE(w->windowRect(w->PreviewBox()), QRect(728, 34, 451, 266));
        QCOMPARE(w->VolumeSlider()->y(), 310);
        // The add-file button keeps its 264 x 40 rectangle at y 312 whatever the height.
        QCOMPARE(w->AddFileButton()->geometry(), QRect(0, 312, 264, 40));
    }

    void centredOrigin_data()
    {
        // The origin is the screen's top left plus half the free space in each direction: (1920 -
        // 1200) / 2 = 360 and (1080 - 600) / 2 = 240. A screen narrower than the window gives a
        // negative x: (1024 - 1200) / 2 = -88.
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QSize(1200, 600) << QPoint(360, 240);
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << QSize(1200, 600) << QPoint(40, 212);
        QTest::newRow("1024x768 negative") << QRect(0, 0, 1024, 768) << QSize(1200, 600) << QPoint(-88, 84);
        // Odd free space is halved toward zero: 481 / 2 gives 240, and -177 / 2 gives -88 rather
        // than -89, as C++ integer division does.
        QTest::newRow("odd 481 gives 240") << QRect(0, 0, 1681, 1081) << QSize(1200, 600) << QPoint(240, 240);
        QTest::newRow("odd -177 gives -88") << QRect(0, 0, 1023, 600) << QSize(1200, 600) << QPoint(-88, 0);
        // The screen's own left is added, 1920 + 40 = 1960, so the window is centred on that
        // screen and not on the first.
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(1200, 600) << QPoint(1960, 212);
    }

    void centredOrigin()
    {
        QFETCH(QRect, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, origin);
        // Works on given rectangles only, so this test does not depend on the machine's screens.
        QCOMPARE(WindowPlacement::mainWindowOrigin(screen, window), origin);
    }

    // With no stored geometry the window opens at its 1200 x 600 design size, centred on the
    // primary screen. The checks also pin the state right after opening: autoplay off, the
    // open-file timer counting every 100 ms, nothing selected and the selection-dependent controls
    // hidden.
    void opensCentredWithoutStoredGeometry()
    {
        MainWindow *w = openWindow();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(w->Width(), 1200);
        QCOMPARE(w->Height(), 600);
        QCOMPARE(QPoint(w->Left(), w->Top()), WindowPlacement::mainWindowOrigin(screen, QSize(1200, 600)));
        QCOMPARE(w->windowTitle(), QStringLiteral("KestrovaTV"));
        QCOMPARE(w->VersionLabel()->text(), QStringLiteral("2.0.1 build 261"));
        QVERIFY(!w->CheckBox1()->isChecked());
        QVERIFY(!w->AutoplayTimer()->isCounting());
        QVERIFY(w->OpenFileHandlerTimer()->isCounting());
        QCOMPARE(w->OpenFileHandlerTimer()->period(), 100);
        QVERIFY(!w->VolumeSlider()->isVisible() && !w->VolumeLabel()->isVisible());
        QVERIFY(!w->PlayButtonImage()->isVisible() && !w->UpdateButton()->isVisible());
        QCOMPARE(w->SegmentsList()->ListCount(), 0);
        QCOMPARE(w->SegmentsList()->ListIndex(), -1);
    }

    void storedGeometry()
    {
        prefs()->Set(QStringLiteral("winLeft"), 100);
        prefs()->Set(QStringLiteral("winTop"), 50);
        prefs()->Set(QStringLiteral("winWidth"), 1300);
        prefs()->Set(QStringLiteral("winHeight"), 700);
        MainWindow *w = openWindow();
        QCOMPARE(QRect(w->Left(), w->Top(), w->Width(), w->Height()), QRect(100, 50, 1300, 700));
        // Stored geometry on a screen applies as it is, and the list follows the size: 700 - 54 =
        // 646 high and 451 + 50 = 501 wide.
        QCOMPARE(w->SegmentsList()->height(), 646);
        QCOMPARE(w->SegmentsList()->width(), 501);
    }

    void onlyLeftStored()
    {
        prefs()->Set(QStringLiteral("winLeft"), 33);
        prefs()->Set(QStringLiteral("winTop"), QVariant()); // null counts as absent
        MainWindow *w = openWindow();
        // A stored left applies on its own; with the other values absent the size falls back to
        // 1200 x 600.
        QCOMPARE(w->Left(), 33);
        QCOMPARE(w->Width(), 1200);
        QCOMPARE(w->Height(), 600);
    }

    void offScreenGeometryIsCentred()
    {
        // Stored while a second monitor was plugged in.
        prefs()->Set(QStringLiteral("winLeft"), 5000);
        prefs()->Set(QStringLiteral("winTop"), 3000);
        prefs()->Set(QStringLiteral("winWidth"), 1200);
        prefs()->Set(QStringLiteral("winHeight"), 600);
        // Unlike WindowPlacement::ontoNearestScreen, which leaves a rectangle on no screen where
        // it is, the opening falls back to the centred origin for a window that lies on no screen.
        MainWindow *w = openWindow();
        QCOMPARE(QPoint(w->Left(), w->Top()),
                 WindowPlacement::mainWindowOrigin(QGuiApplication::primaryScreen()->geometry(), QSize(1200, 600)));
    }

    // Each row is a JSON object such as a hand-edited preferences file could hold. Only a true
    // boolean turns autoplay or maximizing on, and a geometry value counts only as a whole number
    // in range, so "no", 1, strings, arrays and out-of-range numbers all leave the design size
    // centred.
    void storedValuesOfTheWrongType_data()
    {
        // What a hand-edited preferences file may hold. An empty rectangle:
        // nothing applies, the window is centred at its design size.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("autoplay");
        QTest::newRow("autoplay as text no") << QByteArray(R"({"autoplay": "no"})") << QRect() << false << false;
        QTest::newRow("autoplay as number") << QByteArray(R"({"autoplay": 1})") << QRect() << false << false;
        QTest::newRow("autoplay true") << QByteArray(R"({"autoplay": true})") << QRect() << false << true;
        QTest::newRow("maximized as text no") << QByteArray(R"({"winMaximized": "no"})") << QRect() << false << false;
        QTest::newRow("maximized as number") << QByteArray(R"({"winMaximized": 1})") << QRect() << false << false;
        QTest::newRow("maximized null") << QByteArray(R"({"winMaximized": null})") << QRect() << false << false;
        QTest::newRow("coordinates out of range")
            << QByteArray(R"({"winTop": 1e12, "winLeft": 2147483648, "winWidth": -2147483649, "winHeight": 1e300})")
            << QRect() << false << false;
        QTest::newRow("coordinates not numbers")
            << QByteArray(R"({"winTop": "50", "winLeft": true, "winWidth": [1300], "winHeight": {"h": 700}})")
            << QRect() << false << false;
        // One absent value does not discard the others: the fractional width falls back to 1200
        // while left, top and height apply. A width of 16777216 is handled the same way.
        QTest::newRow("a fraction counts as absent")
            << QByteArray(R"({"winTop": 50, "winLeft": 100, "winWidth": 1300.5, "winHeight": 700})")
            << QRect(100, 50, 1200, 700) << false << false;
        QTest::newRow("a width beyond what a window takes")
            << QByteArray(R"({"winTop": 50, "winLeft": 100, "winWidth": 16777216, "winHeight": 700})")
            << QRect(100, 50, 1200, 700) << false << false;
        // 1300.0 is a whole number, so written with a point it still applies.
        QTest::newRow("whole numbers written with a point")
            << QByteArray(R"({"winTop": 50.0, "winLeft": 100.0, "winWidth": 1300.0, "winHeight": 700.0})")
            << QRect(100, 50, 1300, 700) << false << false;
        // A rectangle crossing the screen's right edge is pushed back inside: 1920 - 1200 gives a
        // left of 720, with the top unchanged.
        QTest::newRow("sticks out to the right")
            << QByteArray(R"({"winTop": 50, "winLeft": 1500, "winWidth": 1200, "winHeight": 600})")
            << QRect(720, 50, 1200, 600) << false << false;
        // A negative left and top are moved to the screen's top left.
        QTest::newRow("sticks out above and to the left")
            << QByteArray(R"({"winTop": -40, "winLeft": -300, "winWidth": 1200, "winHeight": 600})")
            << QRect(0, 0, 1200, 600) << false << false;
        // Maximizing applies even when a geometry value is out of range; the test returns before
        // the rectangle check for a maximized window.
        QTest::newRow("maximized true with a range error")
            << QByteArray(R"({"winMaximized": true, "winWidth": 1e12})") << QRect() << true << false;
    }

    void storedValuesOfTheWrongType()
    {
        QFETCH(QByteArray, json);
        QFETCH(QRect, bounds);
        QFETCH(bool, maximized);
        QFETCH(bool, autoplay);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Expected rectangles such as the 720 left assume a 1920 x 1080 primary screen, so any
        // other screen skips the test.
        if (screen != QRect(0, 0, 1920, 1080))
            QSKIP("the table is written for one screen of 1920 x 1080");
        // Stored as the preferences file gives them.
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonValue::toVariant turns JSON numbers into doubles, strings into QString, null into a
        // null QVariant and arrays or objects into lists and maps, so the window meets each of
        // these types.
        for (auto it = object.begin(); it != object.end(); ++it)
            prefs()->Set(it.key(), it.value().toVariant());

        MainWindow *w = openWindow();
        // Captured first because the next line changes the state it reports.
        const bool counting = w->AutoplayTimer()->isCounting();
        w->AutoplayTimer()->setMode(ModeTimer::Off); // the window stays for the checks
        QCOMPARE(counting, autoplay);
        QCOMPARE(w->CheckBox1()->isChecked(), autoplay);
        QCOMPARE(w->windowState().testFlag(Qt::WindowMaximized), maximized);
        if (maximized)
            return;
        // A null rectangle in the table stands for the centred design size on this screen.
        const QRect expected = bounds.isNull()
                                   ? QRect(WindowPlacement::mainWindowOrigin(screen, QSize(1200, 600)), QSize(1200, 600))
                                   : bounds;
        QCOMPARE(QRect(w->Left(), w->Top(), w->Width(), w->Height()), expected);
    }

    void ontoNearestScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("placed");
        // Two screens side by side, the second lower: 1920 x 1080 and 1280 x 1024 at 1920, 200.
        QTest::newRow("wholly on the first") << QRect(100, 100, 1200, 600) << QPoint(100, 100);
        QTest::newRow("wholly on the second") << QRect(2000, 300, 1100, 600) << QPoint(2000, 300);
        // Only the bottom edge is off: 900 + 600 passes 1080, so y becomes 1080 - 600 = 480 while
        // x stays.
        QTest::newRow("off the bottom") << QRect(100, 900, 1200, 600) << QPoint(100, 480);
        // The window overlaps the second screen by 1080 pixels and the first by 120, so it goes
        // onto the second and its left moves to that screen's left, 1920.
        QTest::newRow("mostly on the second, across the seam") << QRect(1800, 300, 1200, 600) << QPoint(1920, 300);
        // Here the first screen holds 920 of the 1200 pixels, so the window moves left to 1920 -
        // 1200 = 720.
        QTest::newRow("mostly on the first, across the seam") << QRect(1000, 300, 1200, 600) << QPoint(720, 300);
        // The second screen starts at y 200, so a window above it is moved down to that top.
        QTest::newRow("above the second") << QRect(2000, 0, 1200, 600) << QPoint(2000, 200);
        // A window larger than the screen is placed at the screen's top left.
        QTest::newRow("larger than the screen") << QRect(-50, -50, 2400, 1300) << QPoint(0, 0);
        // No screen overlaps, so the point comes back unchanged.
        QTest::newRow("on no screen stays") << QRect(5000, 3000, 1200, 600) << QPoint(5000, 3000);
    }

    void ontoNearestScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 1024)};
        QCOMPARE(WindowPlacement::ontoNearestScreen(window, screens), placed);
    }

    void closingStoresGeometryAndPlaylist()
    {
        MainWindow *w = openWindow();
        w->SegmentsList()->AddRow(row(QStringLiteral("1"), QStringLiteral("Edu")));
        w->setBounds(120, 80, 1250, 640);
        QVERIFY(QTest::qWaitFor([&] { return w->Width() == 1250; }, 20000));
        // A QPointer becomes null when its object is destroyed, which is how the wait below sees
        // that closing deleted the window.
        QPointer<MainWindow> guard(w);
        w->close();
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, 20000));
        QCOMPARE(prefs()->Get(QStringLiteral("winLeft")).toInt(), 120);
        QCOMPARE(prefs()->Get(QStringLiteral("winTop")).toInt(), 80);
        QCOMPARE(prefs()->Get(QStringLiteral("winWidth")).toInt(), 1250);
        QCOMPARE(prefs()->Get(QStringLiteral("winHeight")).toInt(), 640);
        // The stored playlist is the list's text: one row per line with its columns joined by
        // tabs, here the values from row().
        QCOMPARE(prefs()->Get(QStringLiteral("playlist")).toString(), QStringLiteral("1\tsrc-Edu\t\tEdu\t100"));

        // The next opening takes them up again.
        MainWindow *again = openWindow();
        QCOMPARE(QRect(again->Left(), again->Top(), again->Width(), again->Height()), QRect(120, 80, 1250, 640));
        QCOMPARE(titles(again->SegmentsList()), QStringList{QStringLiteral("Edu")});
        // The selection is not stored, so the restored list starts with nothing selected.
        QCOMPARE(again->SegmentsList()->ListIndex(), -1);
    }

    void maximizeIsStored()
    {
        MainWindow *w = openWindow();
        w->showMaximized();
        // The maximized flag is stored as the window state changes, not only at closing: the waits
        // see it turn true and then false while the window stays open. A stored true then opens
        // the next window maximized.
        QVERIFY(QTest::qWaitFor([&] { return prefs()->Get(QStringLiteral("winMaximized")).toBool(); }, 20000));
        w->showNormal();
        QVERIFY(QTest::qWaitFor([&] { return !prefs()->Get(QStringLiteral("winMaximized")).toBool(); }, 20000));
        delete w;
        prefs()->Set(QStringLiteral("winMaximized"), true);
        MainWindow *again = openWindow();
        QVERIFY(again->windowState().testFlag(Qt::WindowMaximized));
    }

    // ---- the list --------------------------------------------------------

    void restoresStoredPlaylist_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("absent") << QVariant() << QStringList();
        // Rows are restored as they are: kind 7 and a volume of "x" are kept.
        QTest::newRow("text") << QVariant(QStringLiteral("0\ta\t\tA\t100\n7\tb\t\tB\tx"))
                              << QStringList{QStringLiteral("A"), QStringLiteral("B")};
        // A stored value that is not text gives an empty list.
        QTest::newRow("not text") << QVariant(42) << QStringList();
        // No clean-up after a restore: a row without kind stays.
        QTest::newRow("empty kind stays") << QVariant(QStringLiteral("\tz\t\tZ\t100"))
                                          << QStringList{QStringLiteral("Z")};
    }

    void restoresStoredPlaylist()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, titles);
        prefs()->Set(QStringLiteral("playlist"), stored);
        MainWindow *w = openWindow();
        QCOMPARE(::titles(w->SegmentsList()), titles);
        QCOMPARE(w->SegmentsList()->ListIndex(), -1);
    }

    void selectionChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<bool>("controls");
        QTest::addColumn<int>("sliderValue");
        // Volumes are read as their leading whole number: "55.9" gives 55, "12abc" gives 12 and an
        // empty volume 0. Kinds 2, 0.5, 2.5 and 7 hide the volume controls while the slider value
        // is still set; "1.0", an empty kind and "abc" show them.
        QTest::newRow("own file") << "0" << "80" << true << 80;
        QTest::newRow("education") << "1" << "55.9" << true << 55;
        QTest::newRow("youtube") << "2" << "30" << false << 30;
        QTest::newRow("greeting") << "3" << "100" << true << 100;
        QTest::newRow("empty kind") << "" << "" << true << 0;
        QTest::newRow("letters") << "abc" << "12abc" << true << 12;
        QTest::newRow("one point zero") << "1.0" << "99.9" << true << 99;
        // Kinds that playback does not take either: no volume to set.
        QTest::newRow("half") << "0.5" << "50" << false << 50;
        QTest::newRow("two point five") << "2.5" << "50" << false << 50;
        QTest::newRow("seven") << "7" << "50" << false << 50;
    }

    void selectionChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, volume);
        QFETCH(bool, controls);
        QFETCH(int, sliderValue);
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        list->AddRow(row(QStringLiteral("0"), QStringLiteral("first")));
        list->AddRow({kind, QStringLiteral("source"), QString(), QStringLiteral("T"), volume});
        list->setListIndex(1);
        QCOMPARE(list->ListIndex(), 1);
        QCOMPARE(w->VolumeLabel()->isVisible(), controls);
        QCOMPARE(w->VolumeSlider()->isVisible(), controls);
        QCOMPARE(w->VolumeSlider()->value(), sliderValue);
        // The play picture shows for every kind once a row is selected.
        QVERIFY(w->PlayButtonImage()->isVisible());
        // Each selection change stores the list's text, so the stored playlist matches the list at
        // once.
        QCOMPARE(prefs()->Get(QStringLiteral("playlist")).toString(), list->text());

        // Deselecting hides the selection-dependent controls and puts the slider back to 100.
        list->setListIndex(-1);
        QVERIFY(!w->VolumeLabel()->isVisible());
        QVERIFY(!w->VolumeSlider()->isVisible());
        QVERIFY(!w->PlayButtonImage()->isVisible());
        QCOMPARE(w->VolumeSlider()->value(), 100);
    }

    // A kind the list does not know (7) hides the slider but leaves the label as the last known
    // kind set it: visible after kind 1, hidden after kind 2. Selecting kind 1 again shows both
    // and restores its volume of 40.
    void unknownKindLeavesLabel()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        list->AddRow(row(QStringLiteral("1"), QStringLiteral("edu"), QStringLiteral("40")));
        list->AddRow(row(QStringLiteral("7"), QStringLiteral("seven"), QStringLiteral("60")));
        list->AddRow(row(QStringLiteral("2"), QStringLiteral("tube")));
        list->setListIndex(0);
        QVERIFY(w->VolumeLabel()->isVisible() && w->VolumeSlider()->isVisible());
        list->setListIndex(1);
        QVERIFY(w->VolumeLabel()->isVisible());
        QVERIFY(!w->VolumeSlider()->isVisible());
        list->setListIndex(2);
        QVERIFY(!w->VolumeLabel()->isVisible());
        list->setListIndex(1);
        QVERIFY(!w->VolumeLabel()->isVisible());
        list->setListIndex(0);
        QVERIFY(w->VolumeLabel()->isVisible() && w->VolumeSlider()->isVisible());
        QCOMPARE(w->VolumeSlider()->value(), 40);
    }

    void backspaceRemovesSelectedRows()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        for (int i = 1; i <= 10; ++i)
            list->AddRow(row(QStringLiteral("0"), QString::number(i)));
        list->setFocus();
        list->selectionModel()->select(list->model()->index(2, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->select(list->model()->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Rows 2 to 4 (titles 3, 4 and 5) are selected, with the first of them as the selection
        // index.
        QCOMPARE(list->SelCount(), 3);
        QCOMPARE(list->ListIndex(), 2);
        // The key goes to the list, which holds the focus; all selected rows go, the selection
        // clears and the shortened list is stored.
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(titles(list), (QStringList{"1", "2", "6", "7", "8", "9", "10"}));
        QCOMPARE(list->ListIndex(), -1);
        QCOMPARE(list->SelCount(), 0);
        QVERIFY(!w->PlayButtonImage()->isVisible());
        QCOMPARE(prefs()->Get(QStringLiteral("playlist")).toString(), list->text());

        // Nothing selected: consumed, nothing removed. Delete removes nothing.
        QTest::keyClick(list, Qt::Key_Backspace);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->ListCount(), 7);
    }

    void reorderGate()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        for (int i = 1; i <= 4; ++i)
            list->AddRow(row(QStringLiteral("0"), QString::number(i)));
        ModeTimer *gate = w->AllowReorderTimer();
        // The gate counts 333 ms once started, and it is idle right after opening.
        QCOMPARE(gate->period(), 333);
        QVERIFY(!gate->isCounting());
        // Allowed until the list first loses the focus; rows can be picked up.
        QVERIFY(list->reorderAllowed());
        // Rows are picked up through their cell flags: column 3 of row 0 reports
        // ItemIsDragEnabled.
        QVERIFY(list->model()->flags(list->model()->index(0, 3)).testFlag(Qt::ItemIsDragEnabled));
        w->activateWindow();
        list->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }, 20000));
        QVERIFY(list->reorderAllowed());
        w->PlayButton()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !list->hasFocus(); }, 20000));
        QVERIFY(!list->reorderAllowed());
        QVERIFY(!gate->isCounting());

        // Focus back (in an active window it moves at once, before the gate
        // can fire): the gate counts, and until it fires a dragged row stays
        // where it was.
        QSignalSpy opened(gate, &ModeTimer::action);
        list->setFocus();
        QVERIFY(list->hasFocus());
        QVERIFY(gate->isCounting());
        QVERIFY(!list->reorderAllowed());
        // Rows are 48 pixels high, so y 184 lies 40 pixels into row index 3 (144 to 191); a
        // permitted drop there puts the dragged row after that row.
        sendDrop(list, list->rowsMimeData({0}), QPoint(10, 48 * 3 + 40));
        QCOMPARE(titles(list), (QStringList{"1", "2", "3", "4"}));
        // The gate's action fires once; after that reordering is allowed and the gate stops
        // counting.
        QVERIFY(QTest::qWaitFor([&] { return opened.count() == 1; }, 20000));
        QVERIFY(list->reorderAllowed());
        QVERIFY(!gate->isCounting());

        // After the gate the same drop moves row 1 below row 4.
        list->setListIndex(0);
        sendDrop(list, list->rowsMimeData({0}), QPoint(10, 48 * 3 + 40));
        QCOMPARE(titles(list), (QStringList{"2", "3", "4", "1"}));
        QCOMPARE(list->ListIndex(), 3); // the selection moved with its row

        // A focus loss while the gate counts cancels the pending permission.
        w->PlayButton()->setFocus();
        QVERIFY(!list->hasFocus());
        list->setFocus();
        QVERIFY(list->hasFocus());
        QVERIFY(gate->isCounting());
        w->PlayButton()->setFocus();
        QVERIFY(!list->hasFocus());
        QVERIFY(!gate->isCounting());
        QVERIFY(!list->reorderAllowed());
        // Waiting past the gate's period shows that the cancelled gate never fires: the action
        // count stays at one.
        QTest::qWait(gate->period() + 100);
        QCOMPARE(opened.count(), 1);
        QVERIFY(!list->reorderAllowed());
    }

    void moveRows_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("order");
        // moveRowsBefore puts the given rows before the row that stood at index before, counted
        // before the move: row 0 ("1") before index 3 ("4") gives 2, 3, 1, 4, 5.
        QTest::newRow("down") << QList<int>{0} << 3 << QStringList{"2", "3", "1", "4", "5"};
        QTest::newRow("up") << QList<int>{4} << 1 << QStringList{"1", "5", "2", "3", "4"};
        // before equal to the row count appends at the end.
        QTest::newRow("to end") << QList<int>{1} << 5 << QStringList{"1", "3", "4", "5", "2"};
        // Several rows keep their relative order: "1" and "4" both go before "3", giving 2, 1, 4,
        // 3, 5.
        QTest::newRow("two apart") << QList<int>{0, 3} << 2 << QStringList{"2", "1", "4", "3", "5"};
        // Moving a row before itself changes nothing.
        QTest::newRow("onto itself") << QList<int>{2} << 2 << QStringList{"1", "2", "3", "4", "5"};
    }

    void moveRows()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, before);
        QFETCH(QStringList, order);
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        for (int i = 1; i <= 5; ++i)
            list->AddRow(row(QStringLiteral("0"), QString::number(i)));
        list->segmentModel()->moveRowsBefore(rows, before);
        // The move is made on the model directly, with no drag and no selection change involved.
        QCOMPARE(titles(list), order);
        // A reorder reaches the stored playlist without a selection change.
        QVERIFY(QTest::qWaitFor([&] { return prefs()->Get(QStringLiteral("playlist")).toString() == list->text(); }, 20000));
    }

    // A row picked up and held at a point of the list (what the drag system
    // delivers while the pointer stays there).
    static void holdDrag(SegmentList *list, QMimeData *data, const QPoint &pos)
    {
        // Only a move is offered, as for a row dragged within the list; the move event must be
        // accepted for the drag to count as held over the list.
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QVERIFY(move.isAccepted());
    }

    // Ends a held drag with the drop at the same point; no further move is sent.
    static void letGo(SegmentList *list, QMimeData *data, const QPoint &pos)
    {
        QDropEvent drop(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
    }

    void heldDragAtAnEdgeScrolls()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        for (int i = 1; i <= 20; ++i)
            list->AddRow(row(QStringLiteral("0"), QString::number(i)));
        QScrollBar *bar = list->verticalScrollBar();
        // Twenty rows of 48 pixels need more height than the viewport, so the scroll bar gets a
        // range.
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 20000)); // more rows than it shows
        QCOMPARE(bar->value(), 0);
        auto scrolled = [&] { return QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum()); };

        // Row 1 held just above the bottom edge: the list scrolls on by
        // itself to its end, and the row is let go below the last one.
        list->setListIndex(0);
        // Four pixels above the viewport's bottom edge, inside the margin where a held drag
        // scrolls the list.
        const QPoint bottom(40, list->viewport()->height() - 4);
        std::unique_ptr<QMimeData> first(list->rowsMimeData({0}));
        holdDrag(list, first.get(), bottom);
        QVERIFY2(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 20000), qPrintable(scrolled()));
        letGo(list, first.get(), bottom);
        // Dropped at the bottom after scrolling to the end, row "1" lands last at index 19, every
        // other row moves up one, and the selection follows the row.
        QCOMPARE(list->Cell(19, 3), QStringLiteral("1"));
        QCOMPARE(list->Cell(0, 3), QStringLiteral("2"));
        QCOMPARE(list->ListIndex(), 19);
        QVERIFY(!list->showDropIndicator());

        // Back to the top the same way.
        const QPoint top(40, 4);
        std::unique_ptr<QMimeData> last(list->rowsMimeData({19}));
        holdDrag(list, last.get(), top);
        QVERIFY2(QTest::qWaitFor([&] { return bar->value() == 0; }, 20000), qPrintable(scrolled()));
        letGo(list, last.get(), top);
        QCOMPARE(list->Cell(0, 3), QStringLiteral("1"));
        QCOMPARE(list->Cell(1, 3), QStringLiteral("2"));

        // A drag held in the middle, one that left the list and a finished
        // one scroll nothing.
        const int middle = bar->maximum() / 2;
        // Halfway through the range, so scrolling in either direction would show.
        bar->setValue(middle);
        std::unique_ptr<QMimeData> other(list->rowsMimeData({5}));
        holdDrag(list, other.get(), QPoint(40, list->viewport()->height() / 2));
        QTest::qWait(300);
        QCOMPARE(bar->value(), middle);
        holdDrag(list, other.get(), bottom);
        // A leave event ends the drag over the list; the value must then stay, and stay below the
        // maximum, so the short hold at the bottom did not run on to the end.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(list->viewport(), &leave);
        const int left = bar->value();
        QTest::qWait(300);
        QCOMPARE(bar->value(), left);
        QVERIFY(left < bar->maximum());
    }

    void dropOfFiles()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        const QString a = moviePath(QStringLiteral("first clip.mp4"));
        const QString b = moviePath(QStringLiteral("second.mp4"));
        const QString c = moviePath(QStringLiteral("third.avi"));
        auto *three = new QMimeData;
        three->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
        sendDrop(list, three, QPoint(10, 10));
        delete three;
        // Only the first dropped URL becomes a row, though all three are movies: kind 0, the fully
        // encoded URL as source (the space becomes %20), an empty third column, the file name as
        // title and volume 100; the new row is selected.
        QCOMPARE(list->ListCount(), 1);
        QCOMPARE(list->Cell(0, 0), QStringLiteral("0"));
        QCOMPARE(list->Cell(0, 1), QUrl::fromLocalFile(a).toString(QUrl::FullyEncoded));
        QVERIFY(list->Cell(0, 1).contains(QStringLiteral("first%20clip.mp4")));
        QCOMPARE(list->Cell(0, 2), QString());
        QCOMPARE(list->Cell(0, 3), QStringLiteral("first clip.mp4"));
        QCOMPARE(list->Cell(0, 4), QStringLiteral("100"));
        QCOMPARE(list->ListIndex(), 0);

        // A playlist file, a text file or a non-file adds nothing.
        for (const QString &name : {QStringLiteral("list.ktvp"), QStringLiteral("notes.txt")}) {
            // Each of these drops lists a playlist or text file first and a movie second, and
            // nothing is added, so the first URL decides for the whole drop.
            auto *other = new QMimeData;
            other->setUrls({QUrl::fromLocalFile(moviePath(name)), QUrl::fromLocalFile(a)});
            sendDrop(list, other, QPoint(10, 10));
            delete other;
        }
        auto *text = new QMimeData;
        text->setText(QStringLiteral("hello"));
        sendDrop(list, text, QPoint(10, 10));
        delete text;
        QCOMPARE(list->ListCount(), 1);
        // Rejected drops show no message.
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void droppedFileIsCopiedNotMoved_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("plain") << int(Qt::NoModifier);
        // Shift held asks the source to move the file away.
        QTest::newRow("shift") << int(Qt::ShiftModifier);
    }

    void droppedFileIsCopiedNotMoved()
    {
        QFETCH(int, modifiers);
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(moviePath(QStringLiteral("keep me.mp4")))});
        const QPoint pos(10, 10);
        const auto keys = Qt::KeyboardModifiers(modifiers);
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QVERIFY(move.isAccepted());
        // Even with Shift, which asks for a move, the list answers with a copy action, both while
        // the drag moves and on the drop.
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        QCOMPARE(list->ListCount(), 1);
        // The list only notes where the file is: the file manager that the
        // file came from must not remove it.
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
    }

    void whiteNumberFollowsSelectionIndexOnScreen()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        for (int i = 0; i < 3; ++i)
            list->AddRow(row(QStringLiteral("0"), QStringLiteral("Row %1").arg(i + 1)));
        w->raise();
        w->activateWindow();
        const QPoint origin = list->viewport()->mapTo(w, QPoint(0, 0));
        const int col2 = list->columnViewportPosition(2);
        // What the display shows, not a fresh rendering of the widget.
        QImage image;
        auto grab = [&] {
            image = QGuiApplication::primaryScreen()
                        ->grabWindow(w->winId(), origin.x(), origin.y(), list->viewport()->width(),
                                     list->viewport()->height())
                        .toImage();
        };
        // A row's number sits at the left of column 2: this scans x from col2 + 1 to col2 + 13 and
        // y from 20 to 31 within the 48-pixel row for its brightest pixel.
        auto lightest = [&](int r) {
            int light = 0;
            for (int y = r * 48 + 20; y <= r * 48 + 31; ++y)
                for (int x = col2 + 1; x < col2 + 14; ++x)
                    light = qMax(light, lightness(image.pixel(x, y)));
            return light;
        };
        // The background is sampled below the number, at y 44 of the row, in the same column.
        auto background = [&](int r) { return lightness(image.pixel(col2 + 10, r * 48 + 44)); };
        // White means more than 40 above the background; black means no pixel more than 5 above
        // it, which a dark number on its row satisfies.
        auto white = [&](int r) { return lightest(r) > background(r) + 40; };
        auto black = [&](int r) { return lightest(r) <= background(r) + 5; };

        list->setListIndex(1);
        QVERIFY(QTest::qWaitFor([&] { grab(); return black(0) && white(1); }, 20000));
        // Row 1 joins the selection: it becomes the row at the selection
        // index, and row 2, still selected, must be repainted black.
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(list->ListIndex(), 0);
        const bool shown = QTest::qWaitFor([&] { grab(); return white(0) && black(1); }, 20000);
        // Saved before the check, so the picture exists whether or not the check passes.
        image.save(QStringLiteral(KTV_BINARY_DIR "/shots/playlist-numbers-screen.png"));
        QVERIFY2(shown, qPrintable(QStringLiteral("row 1: %1 vs %2, row 2: %3 vs %4")
                                       .arg(lightest(0)).arg(background(0)).arg(lightest(1)).arg(background(1))));
    }

    void rowNumbersAndStripes()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        for (int i = 0; i < 4; ++i)
            list->AddRow(row(QString::number(i), QStringLiteral("Row %1").arg(i + 1)));
        list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // With rows 1 and 2 selected, the selection index is the first of them.
        QCOMPARE(list->ListIndex(), 1);
        QCoreApplication::processEvents();
        // Unlike the screen grab above, this renders the viewport itself, so it shows how a fresh
        // paint looks.
        const QImage image = list->viewport()->grab().toImage();
        image.save(QStringLiteral(KTV_BINARY_DIR "/shots/playlist-numbers.png"));
        const int col2 = list->columnViewportPosition(2);
        auto extremes = [&](int r, int *lightest, int *darkest) {
            *lightest = 0;
            *darkest = 255;
            for (int y = r * 48 + 20; y <= r * 48 + 31; ++y)
                for (int x = col2 + 1; x < col2 + 14; ++x) {
                    const int l = lightness(image.pixel(x, y));
                    *lightest = qMax(*lightest, l);
                    *darkest = qMin(*darkest, l);
                }
        };
        auto background = [&](int r) { return lightness(image.pixel(col2 + 10, r * 48 + 44)); };
        int light = 0, dark = 0;
        // Row 2 is at the selection index: a white number on the highlight.
        extremes(1, &light, &dark);
        QVERIFY2(light > background(1) + 40, qPrintable(QStringLiteral("%1 vs %2").arg(light).arg(background(1))));
        // Row 3 is selected too, but its number is black.
        extremes(2, &light, &dark);
        // A black number on the highlight: nothing lighter than the background by more than 5, and
        // some pixel more than 40 darker.
        QVERIFY2(light <= background(2) + 5 && dark < background(2) - 40,
                 qPrintable(QStringLiteral("%1 %2 vs %3").arg(light).arg(dark).arg(background(2))));
        // Unselected rows: black numbers.
        extremes(0, &light, &dark);
        QVERIFY(dark < background(0) - 40 && light <= background(0) + 5);

        // Stripes: even rows (numbers 1, 3, ...) are filled, also below the
        // last segment; the shaded strip lies at the left of column 2.
        const QRgb even = image.pixel(col2 + 60, 4 * 48 + 10); // row 5, empty
        // Row indices 4 and 5, at y 202 and 250, lie below the four rows, where the stripes carry
        // on.
        const QRgb odd = image.pixel(col2 + 60, 5 * 48 + 10);  // row 6, empty
        QCOMPARE(QColor(even), QColor(239, 242, 242));
        QCOMPARE(QColor(odd), QColor(255, 255, 255));
        // Row index 0 is striped too, sampled at y 44 below its number.
        QCOMPARE(QColor(image.pixel(col2 + 60, 0 * 48 + 44)), QColor(239, 242, 242));
        // At col2 + 20 the row is slightly off white in red, between 241 and 254, while 10 pixels
        // further right it is plain white.
        const QColor strip(image.pixel(col2 + 20, 5 * 48 + 44));
        QVERIFY(strip.red() < 255 && strip.red() > 240);
        QCOMPARE(QColor(image.pixel(col2 + 30, 5 * 48 + 44)), QColor(255, 255, 255));
    }

    void rowOperations()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        // An empty list reports -1 as its last row index.
        QCOMPARE(list->LastRowIndex(), -1);
        list->AddRow(row(QStringLiteral("1"), QStringLiteral("a")));
        list->AddRow(row(QStringLiteral("2"), QStringLiteral("b")));
        QCOMPARE(list->ListCount(), 2);
        QCOMPARE(list->LastRowIndex(), 1);
        QCOMPARE(list->LastAddedRowIndex(), 1);
        list->setListIndex(list->LastAddedRowIndex());
        // Writes the volume column of the selected row.
        list->setCell(list->ListIndex(), 4, QStringLiteral("42"));
        QCOMPARE(list->Cell(1, 4), QStringLiteral("42"));
        list->RemoveRow(0);
        QCOMPARE(titles(list), QStringList{QStringLiteral("b")});
        list->RemoveAllRows();
        QCOMPARE(list->ListCount(), 0);
        // Removing all rows also clears the selection.
        QCOMPARE(list->ListIndex(), -1);
    }

    // ---- playlist files ---------------------------------------------------

    void cleanUpPass()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        // Five rows whose kinds are empty, empty, 0, 1 and empty, titled A to E.
        list->setText(QStringLiteral("\ta\t\tA\t1\n\tb\t\tB\t1\n0\tc\t\tC\t1\n1\td\t\tD\t1\n\te\t\tE\t1"));
        w->cleanUpEmptyKindRows();
        // The first of two adjacent empty-kind rows goes, the second stays;
        // a last empty-kind row after a row with a kind goes.
        QCOMPARE(titles(list), (QStringList{"B", "C", "D"}));
    }

    void exportThenImport()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        // The rows hold a percent-encoded file URL, a title with a tab and a line break, text
        // outside Latin-1, and quotes with a semicolon, so each survives or fails the round trip
        // on its own.
        const QVector<QStringList> rows{
            {"0", "file:///tmp/Z%C3%A4hne.mp4", "", "Zähne.mp4", "100"},
            {"1", "slug-1", "", "Tab\tand\nbreak", "55"},
            {"2", "abcDEF12345", "", "日本語 🎵", "0"},
            {"3", "promo", "", "Promo; with \"quotes\"", "7"},
        };
        for (const QStringList &r : rows)
            list->AddRow(r);
        const QString file = mDir.filePath(QStringLiteral("export.ktvp"));
        mDialogs->nextSavePaths << file;
        // Triggered through the menu bar, so the path from the menu item to the window is tested
        // as well as the export.
        MainMenuBar::instance()->item(QStringLiteral("FileExportPlaylist"))->trigger();
        QCOMPARE(mDialogs->saveTitles, QStringList{QStringLiteral("Export Playlist")});
        QCOMPARE(mDialogs->saveActions, QStringList{QStringLiteral("Choose destination")});
        QCOMPARE(QFileInfo(mDialogs->saveSuggested.value(0)).fileName(), QStringLiteral("My Playlist"));
        QCOMPARE(mDialogs->saveFilters.value(0), FileTypes::dialogFilters(QStringLiteral("KestrovaTV Playlist")));
        const QByteArray bytes = readFile(file);
        // The file is UTF-8 without a byte-order mark, one line per row and a final newline; its
        // last row ends with volume 7.
        QVERIFY(bytes.endsWith("\t7\n") && !bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes, (list->text() + QLatin1Char('\n')).toUtf8());

        list->RemoveAllRows();
        mDialogs->nextOpenPaths << file;
        MainMenuBar::instance()->item(QStringLiteral("FileImportPlaylist"))->trigger();
        // The open dialog lists one entry covering both playlist extensions before the separate
        // types.
        QCOMPARE(mDialogs->openFilters.value(0),
                 QStringList{QStringLiteral("All Playlists (*.ktvp *.ztvp)")} +
                     FileTypes::dialogFilters(QStringLiteral("KestrovaTV Playlist;ZEKU TV Playlist")));
        QCOMPARE(list->ListCount(), 4);
        // Every cell comes back unchanged except the title holding a tab and a line break, which
        // returns with spaces in their place, since tabs and line breaks separate cells and rows
        // in the file.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                QCOMPARE(list->Cell(r, c), c == 3 && r == 1 ? QStringLiteral("Tab and break") : rows[r][c]);
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void exportStartFolder_data()
    {
        QTest::addColumn<bool>("documentsExist");
        QTest::newRow("documents folder") << true;
        QTest::newRow("no documents folder") << false;
    }

    void exportStartFolder()
    {
        QFETCH(bool, documentsExist);
        // The user's documents folder as the desktop names it, in this
        // test's own configuration folder.
        QTemporaryDir place;
        const QString documents = place.filePath(QStringLiteral("Dokumente"));
        if (documentsExist)
            QVERIFY(QDir().mkpath(documents));
        // XDG_CONFIG_HOME must point at the test's own folder, checked by its name, before
        // user-dirs.dirs is written into it.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(config.contains(QStringLiteral("/ktv-test-"))); // never the user's own
        const QString userDirs = QDir(config).filePath(QStringLiteral("user-dirs.dirs"));
        writeFile(userDirs, "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        // Removes the written file at the end of the test whatever the outcome.
        const auto restore = qScopeGuard([&] { QFile::remove(userDirs); });
        // Confirms QStandardPaths reads the written file before the window is asked for a folder.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);

        MainWindow *w = openWindow();
        w->ExportPlaylist();
        QCOMPARE(mDialogs->saveSuggested.size(), 1);
        const QFileInfo suggested(mDialogs->saveSuggested.value(0));
        QCOMPARE(suggested.fileName(), QStringLiteral("My Playlist"));
        // The suggestion lies in the documents folder when it exists and in the home folder
        // otherwise.
        QCOMPARE(suggested.absolutePath(), documentsExist ? documents : QDir::homePath());
    }

    void exportCancelledAndFailing()
    {
        MainWindow *w = openWindow();
        w->SegmentsList()->AddRow(row(QStringLiteral("0"), QStringLiteral("x")));
        QTemporaryDir out;
        // No save path is queued, so the dialog returns nothing and no file is written.
        w->ExportPlaylist(); // cancelled
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
        const QString bad = out.filePath(QStringLiteral("missing-folder/out.ktvp"));
        mDialogs->nextSavePaths << bad;
        w->ExportPlaylist();
        // The failure message names the path in native separators.
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(mDialogs->messages.value(0).contains(QDir::toNativeSeparators(bad)));
        // A name typed without extension gets ".ktvp".
        mDialogs->nextSavePaths << out.filePath(QStringLiteral("typed"));
        w->ExportPlaylist();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("typed.ktvp")});
        // ... but never replaces a "typed.ktvp" the dialog did not ask about.
        QFile other(out.filePath(QStringLiteral("typed.ktvp")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's playlist\n");
        other.close();
        mDialogs->nextSavePaths << out.filePath(QStringLiteral("typed"));
        // "typed.ktvp" now exists and the dialog was answered with "typed": the export writes to
        // "typed" itself and leaves the other file's bytes alone.
        w->ExportPlaylist();
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("someone else's playlist\n"));
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("typed"))));
    }

    void exportToFullDisk()
    {
        // A small filesystem of its own, filled up.
        QTemporaryDir place;
        const QString disk = place.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        // Mounting needs privileges; without them the test is skipped with the reason taken from
        // errno.
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP(qPrintable(QStringLiteral("a small filesystem cannot be mounted here (%1); run as root "
                                            "with mounting allowed")
                                 .arg(QString::fromLocal8Bit(strerror(errno)))));
        // MNT_DETACH unmounts even while files there are still open; the guard runs at every exit,
        // a failed check included.
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const QString old = QDir(disk).filePath(QStringLiteral("Waiting room.ktvp"));
        const QByteArray oldBytes("1\tbrushing\t\tHow to brush\t100\n3\twelcome\t\tWelcome\t90\n");
        writeFile(old, oldBytes);
        {
            QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
            // Unbuffered, so each write reaches the filesystem and the loop stops at the first
            // short write, once the 64 KB are used up.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
        }

        MainWindow *w = openWindow();
        w->SegmentsList()->AddRow(row(QStringLiteral("0"), QStringLiteral("new clip")));
        mDialogs->nextSavePaths << old;
        MainMenuBar::instance()->item(QStringLiteral("FileExportPlaylist"))->trigger();
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY2(mDialogs->messages.value(0).contains(QStringLiteral("Waiting room.ktvp")),
                 qPrintable(mDialogs->messages.value(0)));
        // The export fails with a message naming the file, and the old playlist keeps its bytes.
        QCOMPARE(readFile(old), oldBytes);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("filler"), QStringLiteral("Waiting room.ktvp")}));
    }

    void importIntoListWithRows()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        list->AddRow(row(QStringLiteral("1"), QStringLiteral("kept")));
        const QString old = mDir.filePath(QStringLiteral("old.ztvp"));
        // Carriage-return line ends are read as plain line ends: the volume comes back as "90".
        writeFile(old, "3\tg\t\tGreeting\t90\r\n0\tfile:///v.mp4\t\tv.mp4\t100\r\n");
        mDialogs->nextOpenPaths << old;
        w->ImportPlaylist();
        // Importing appends after the rows already there.
        QCOMPARE(titles(list), (QStringList{"kept", "Greeting", "v.mp4"}));
        QCOMPARE(list->Cell(1, 4), QStringLiteral("90"));

        // Cancelled, missing and unreadable files leave the rows.
        w->ImportPlaylist();
        // A missing file shows no message.
        mDialogs->nextOpenPaths << mDir.filePath(QStringLiteral("gone.ktvp"));
        w->ImportPlaylist();
        QVERIFY(mDialogs->messages.isEmpty());
        // The scratch folder itself cannot be read as a playlist, which gives the one message.
        mDialogs->nextOpenPaths << mDir.path();
        w->ImportPlaylist();
        QCOMPARE(mDialogs->messages, QStringList{QStringLiteral("Error accessing file.")});
        QCOMPARE(list->ListCount(), 3);
    }

    void handedOverDocument()
    {
        prefs()->Set(QStringLiteral("playlist"), QStringLiteral("1\told\t\tOld\t100"));
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        QCOMPARE(titles(list), QStringList{QStringLiteral("Old")});
        const QString doc = mDir.filePath(QStringLiteral("doc.ktvp"));
        writeFile(doc, "2\tyt\t\tTube\t100\n0\tfile:///a.mp4\t\ta.mp4\t100\n");
        // The open-file timer takes the handed-over path and clears it once handled, which the
        // wait watches for.
        ProgramState::instance().setFileToOpen(doc);
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen().isEmpty(); }, 20000));
        QCOMPARE(titles(list), (QStringList{"Tube", "a.mp4"}));
        // Loading replaces the list and then stores it.
        QVERIFY(QTest::qWaitFor([&] { return prefs()->Get(QStringLiteral("playlist")).toString() == list->text(); }, 20000));

        // Missing: no message; the rows stay (less empty-kind ones).
        list->AddRow({QString(), QStringLiteral("x"), QString(), QStringLiteral("nokind"), QStringLiteral("1")});
        ProgramState::instance().setFileToOpen(mDir.filePath(QStringLiteral("vanished.ktvp")));
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen().isEmpty(); }, 20000));
        // The empty-kind row added above is gone though the file was missing, so the clean-up runs
        // even when nothing is loaded.
        QCOMPARE(titles(list), (QStringList{"Tube", "a.mp4"}));
        QVERIFY(mDialogs->messages.isEmpty());

        // Unreadable: told once, also over the ticks that follow, and the
        // playlist is kept.
        QSignalSpy ticks(w->OpenFileHandlerTimer(), &ModeTimer::action);
        ProgramState::instance().setFileToOpen(mDir.path());
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen().isEmpty(); }, 20000));
        const int tick = ticks.count();
        // Three more ticks of the 100 ms timer pass before the messages are counted, so a repeated
        // message would show.
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= tick + 3; }, 20000));
        QCOMPARE(mDialogs->messages, QStringList{QStringLiteral("Error accessing file.")});
        QCOMPARE(titles(list), (QStringList{"Tube", "a.mp4"}));
    }

    void nonPlaylistIsNotLoaded_data() { addNonPlaylistRows(); }

    void nonPlaylistIsNotLoaded()
    {
        QFETCH(QString, kind);
        QString fifo;
        // Builds the kind of file named in the data row inside the scratch folder and may also
        // name a FIFO through fifo.
        const QString file = makeNonPlaylist(kind, mDir.path(), &fifo);
        QVERIFY(!file.isEmpty());
        const auto removeIt = qScopeGuard([&] {
            // Only files inside the scratch folder are removed here.
            if (file.startsWith(mDir.path()))
                QFile::remove(file);
            if (!fifo.isEmpty())
                QFile::remove(fifo);
        });
        FifoWriter standby(fifo);
        prefs()->Set(QStringLiteral("playlist"), QStringLiteral("1\told\t\tOld\t100"));
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        const QString kept = list->text();

        // Imported: the practice is told, its playlist stays.
        mDialogs->nextOpenPaths << file;
        w->ImportPlaylist();
        QCOMPARE(mDialogs->messages, QStringList{QStringLiteral("Error accessing file.")});
        QCOMPARE(list->text(), kept);

        // Handed over: the same, once, and the window goes on.
        QSignalSpy ticks(w->OpenFileHandlerTimer(), &ModeTimer::action);
        ProgramState::instance().setFileToOpen(file);
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen().isEmpty(); }, 20000));
        const int tick = ticks.count();
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= tick + 3; }, 20000));
        // The hand-over adds exactly one message to the import's one.
        QCOMPARE(mDialogs->messages.size(), 2);
        QCOMPARE(mDialogs->messages.value(1), QStringLiteral("Error accessing file."));
        QCOMPARE(list->text(), kept);
        // Neither the import nor the hand-over read from the FIFO, as the FifoWriter reports.
        QVERIFY(!standby.wasRead());
    }

    void documentWaitingAtOpening()
    {
        prefs()->Set(QStringLiteral("playlist"), QStringLiteral("1\told\t\tOld\t100"));
        const QString doc = mDir.filePath(QStringLiteral("waiting.ktvp"));
        writeFile(doc, "3\tnew\t\tNew\t100\n");
        // Set before the window exists; the new window's open-file timer takes it up and loads it
        // instead of the stored playlist.
        ProgramState::instance().setFileToOpen(doc);
        MainWindow *w = openWindow();
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen().isEmpty(); }, 20000));
        QCOMPARE(titles(w->SegmentsList()), QStringList{QStringLiteral("New")});
    }

    void missingDocumentAtOpeningKeepsStoredPlaylist()
    {
        prefs()->Set(QStringLiteral("playlist"), QStringLiteral("1\told\t\tOld\t100"));
        ProgramState::instance().setFileToOpen(mDir.filePath(QStringLiteral("unplugged-stick.ktvp")));
        MainWindow *w = openWindow();
        QVERIFY(QTest::qWaitFor([&] { return ProgramState::instance().FileToOpen().isEmpty(); }, 20000));
        // A missing document at opening leaves the stored playlist and shows no message.
        QCOMPARE(titles(w->SegmentsList()), QStringList{QStringLiteral("Old")});
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void tenThousandRows()
    {
        QString text;
        for (int i = 0; i < 10000; ++i)
            text += QStringLiteral("%1\tsrc%2\t\tTitle %2\t%3\n").arg(i % 4).arg(i).arg(i % 101);
        prefs()->Set(QStringLiteral("playlist"), text);
        QElapsedTimer clock;
        clock.start();
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        QCOMPARE(list->ListCount(), 10000);
        list->setListIndex(9999);
        // Kinds cycle 0 to 3 and volumes 0 to 100; the last row, 9999, has kind 3 and volume 9999
        // % 101 = 0, so the slider shows 0.
        QCOMPARE(w->VolumeSlider()->value(), 9999 % 101);
        QCOMPARE(prefs()->Get(QStringLiteral("playlist")).toString(), list->text());
        list->setFocus();
        list->selectAll();
        QCOMPARE(list->SelCount(), 10000);
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(list->ListCount(), 0);
        QCOMPARE(prefs()->Get(QStringLiteral("playlist")).toString(), QString());
        // Only logged; the test sets no time limit.
        qInfo("10,000 rows restored, selected and removed: %lld ms", clock.elapsed());
    }

    // ---- commands ----------------------------------------------------------

    void addFile()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        list->AddRow(row(QStringLiteral("1"), QStringLiteral("edu")));
        // No path is queued, so the dialog cancels and the list keeps its one row; the dialog
        // still offers the filters of all file types.
        QTest::mouseClick(w->AddFileButton(), Qt::LeftButton); // cancelled
        QCOMPARE(list->ListCount(), 1);
        QCOMPARE(mDialogs->openFilters.value(0), FileTypes::dialogFilters(FileTypes::All()));
        const QString movie = moviePath(QStringLiteral("Bürste #1.mp4"));
        mDialogs->nextOpenPaths << movie;
        QTest::mousePress(w->AddFileButton(), Qt::LeftButton);
        QTest::mouseRelease(w->AddFileButton(), Qt::LeftButton);
        QCOMPARE(list->ListCount(), 2);
        QCOMPARE(list->Cell(1, 0), QStringLiteral("0"));
        QCOMPARE(list->Cell(1, 1), QUrl::fromLocalFile(movie).toString(QUrl::FullyEncoded));
        // The source is the fully encoded URL: the ü as UTF-8 bytes, the space as %20 and # as
        // %23.
        QVERIFY(list->Cell(1, 1).contains(QStringLiteral("B%C3%BCrste%20%231.mp4")));
        QCOMPARE(list->Cell(1, 3), QStringLiteral("Bürste #1.mp4"));
        QCOMPARE(list->Cell(1, 4), QStringLiteral("100"));
        // The new row is selected, so its volume controls show.
        QCOMPARE(list->ListIndex(), 1);
        QVERIFY(w->VolumeSlider()->isVisible());
        // A playlist file chosen here is a row like a movie, not loaded.
        const QString playlist = moviePath(QStringLiteral("list.ktvp"));
        mDialogs->nextOpenPaths << playlist;
        w->AddFile();
        QCOMPARE(list->Cell(2, 3), QStringLiteral("list.ktvp"));
        QCOMPARE(list->ListCount(), 3);
    }

    void play()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        list->AddRow(row(QStringLiteral("0"), QStringLiteral("a")));
        list->setListIndex(0);
        QVERIFY(w->VolumeSlider()->isVisible());
        // A preview container is put in place so the test can see that playing takes it away.
        w->FilePlayer = new FileContainer(w->content());
        QPointer<FileContainer> preview = w->FilePlayer;
        QTest::mouseClick(w->PlayButton(), Qt::LeftButton);
        // Playing clears the preview, deselects, hides the main window and shows the backdrop,
        // while the list keeps its row.
        QVERIFY(w->FilePlayer.isNull());
        QVERIFY(preview.isNull() || !preview->isVisible());
        QCOMPARE(list->ListIndex(), -1);
        QVERIFY(!w->VolumeSlider()->isVisible());
        QVERIFY(existing<BackdropWindow>() && existing<BackdropWindow>()->isVisible());
        QVERIFY(w->isHidden());
        QCOMPARE(shared<MainWindow>(), w); // hidden, still the one window
        QCOMPARE(list->ListCount(), 1);
    }

    void autoplay()
    {
        prefs()->Set(QStringLiteral("autoplay"), true);
        // Not waited for on the screen: until the checks below nothing lets
        // the timer run, however slow the machine.
        MainWindow *w = shared<MainWindow>();
        SegmentList *list = w->SegmentsList();
        list->AddRow(row(QStringLiteral("1"), QStringLiteral("a")));
        list->setListIndex(0);
        // A stored true ticks the box, and the timer already counts.
        QVERIFY(w->CheckBox1()->isChecked());
        QVERIFY(w->AutoplayTimer()->isCounting());
        // Unticking within the second stores false but does not stop it.
        w->CheckBox1()->click();
        QCOMPARE(prefs()->Get(QStringLiteral("autoplay")).toBool(), false);
        // The timer still fires: the main window hides, the backdrop shows and the selection
        // stays.
        QVERIFY(QTest::qWaitFor([&] { return w->isHidden(); }, 20000));
        QVERIFY(existing<BackdropWindow>() && existing<BackdropWindow>()->isVisible());
        QCOMPARE(list->ListIndex(), 0); // the selection stays
        w->CheckBox1()->click();
        QCOMPARE(prefs()->Get(QStringLiteral("autoplay")).toBool(), true);
    }

    void logoAndHelpClicks_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain") << int(Qt::NoModifier) << false;
        QTest::newRow("alt") << int(Qt::AltModifier) << false;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << false;
        // Only Alt and Shift together open the preferences folder; either alone does nothing.
        QTest::newRow("alt and shift") << int(Qt::AltModifier | Qt::ShiftModifier) << true;
    }

    void logoAndHelpClicks()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        MainWindow *w = openWindow();
        QTest::mouseClick(w->Canvas1(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), QPoint(5, 5));
        if (opens) {
            // The folder opened is the one holding the preferences file.
            QCOMPARE(mDialogs->folders, QStringList{QFileInfo(prefs()->filePath()).absolutePath()});
            QCOMPARE(QFileInfo(mDialogs->folders.value(0)).fileName(), QStringLiteral("KestrovaTV"));
        } else {
            QVERIFY(mDialogs->folders.isEmpty());
        }
        QTest::mouseClick(w->HelpCenterLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The help label opens the help page on the host that Settings gives.
        QCOMPARE(mDialogs->urls.value(0),
                 QUrl(QStringLiteral("https://") + Settings::makerWebHost() + QStringLiteral("/help/kestrova-tv.html")));
    }

    void launchItemInFileMenu_data()
    {
        QTest::addColumn<bool>("runValue");
        QTest::newRow("no run value") << false;
        QTest::newRow("run value") << true;
    }

    void launchItemInFileMenu()
    {
        QFETCH(bool, runValue);
        // Writes or removes the autostart entry before opening, so the launch item's check mark
        // can be compared with it.
        if (runValue)
            QVERIFY(Autostart::write(QStringLiteral("/opt/kestrovatv/kestrovatv")));
        else
            QVERIFY(Autostart::remove());
        MainWindow *w = openWindow();
        QMenu *file = w->FileMenu();
        QVERIFY(file);
        const QList<QAction *> items = file->actions();
        QStringList captions;
        for (QAction *a : items)
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{"Import Playlist...", "Export Playlist...", "-", "Launch KestrovaTV on System Start",
                                        "-", "Sign Out", "-", "E&xit"}));
        // The launch item also carries its object name, and menuItem finds the same action by it.
        QCOMPARE(items.at(3)->objectName(), QStringLiteral("aWindowsLaunchMenu"));
        QCOMPARE(items.at(3)->isChecked(), runValue);
        QCOMPARE(w->menuItem(QStringLiteral("aWindowsLaunchMenu")), items.at(3));
        // The separators are lines without text; the one put in with the
        // launch item looks like the menu's own (a labelled one is drawn as
        // a taller section with its text).
        for (QAction *a : items) {
            if (a->isSeparator())
                QVERIFY2(a->text().isEmpty(), qPrintable(a->text()));
        }
        file->popup(w->mapToGlobal(QPoint(40, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        // The separators before and after the launch item are drawn at the same height.
        QCOMPARE(file->actionGeometry(items.at(2)).height(), file->actionGeometry(items.at(4)).height());
        QVERIFY(file->grab().save(QStringLiteral(KTV_BINARY_DIR "/shots/filemenu.png")));
        file->hide();
        // Removed at the end so no autostart entry outlives the test.
        Autostart::remove();
    }

    void signOut()
    {
        prefs()->Set(QStringLiteral("access_token"), QStringLiteral("a-token"));
        prefs()->Set(QStringLiteral("refresh_token"), QStringLiteral("r-token"));
        prefs()->Set(QStringLiteral("name"), QStringLiteral("Dr. Smile"));
        MainWindow *w = openWindow();
        w->SegmentsList()->AddRow(row(QStringLiteral("3"), QStringLiteral("greeting")));
        QPointer<MainWindow> guard(w);
        // Signing out closes and deletes the window.
        MainMenuBar::instance()->item(QStringLiteral("FileSignOut"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, 20000));
        // Both tokens are cleared, either removed or null, while the name, the playlist and the
        // geometry stay stored.
        QVERIFY(!prefs()->Get(QStringLiteral("access_token")).isValid() ||
                prefs()->Get(QStringLiteral("access_token")).isNull());
        QVERIFY(!prefs()->Get(QStringLiteral("refresh_token")).isValid() ||
                prefs()->Get(QStringLiteral("refresh_token")).isNull());
        QCOMPARE(prefs()->Get(QStringLiteral("name")).toString(), QStringLiteral("Dr. Smile"));
        QCOMPARE(prefs()->Get(QStringLiteral("playlist")).toString(), QStringLiteral("3\tsrc-greeting\t\tgreeting\t100"));
        QVERIFY(prefs()->Get(QStringLiteral("winWidth")).isValid());
        QVERIFY(mDialogs->messages.isEmpty());
    }

    // ---- the update check ----------------------------------------------

    // The opening starts one check and every tick of the hourly timer
    // another. A check of the window that reports a newer build shows the
    // indicator (the warning picture, then the line, then the button) and
    // Download opens its page; the indicator stays, and a later report
    // moves the page.
    void updateIndicator()
    {
        MainWindow *w = shared<MainWindow>();
        // No turn of the event loop since the opening: its check still waits.
        QCOMPARE(w->findChildren<CheckForUpdates *>().size(), 1);
        auto hidden = [w] {
            return w->UpdateIcon()->isHidden() && w->UpdateLabel()->isHidden() && w->UpdateButton()->isHidden();
        };
        QVERIFY(hidden());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The update timer repeats every 3,600,000 ms, one hour.
        QCOMPARE(w->CheckForUpdatesTimer()->period(), 3600000);
        QCOMPARE(w->CheckForUpdatesTimer()->mode(), ModeTimer::Multiple);
        QVERIFY(w->CheckForUpdatesTimer()->isCounting());
        const QList<CheckForUpdates *> before = w->findChildren<CheckForUpdates *>();
        // Emitting the timer's signal by hand starts one more check, found as the one new child.
        emit w->CheckForUpdatesTimer()->action();
        QList<CheckForUpdates *> now = w->findChildren<CheckForUpdates *>();
        QCOMPARE(now.size(), before.size() + 1);
        for (CheckForUpdates *c : before)
            now.removeOne(c);
        CheckForUpdates *tick = now.value(0);
        QVERIFY(tick);

        QStringList order;
        // Records the object name of each indicator widget as it receives its Show event;
        // returning false lets the event through.
        struct Watcher : QObject {
            QStringList *order;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show)
                    *order << o->objectName();
                return false;
            }
        } watcher;
        watcher.order = &order;
        const QList<QWidget *> indicator = {w->UpdateIcon(), w->UpdateLabel(), w->UpdateButton()};
        for (QWidget *c : indicator)
            c->installEventFilter(&watcher);
        const QString page = QStringLiteral("https://dl.kestrova.example/tv/2.1.0");
        // A reply with status 200 and build 262, newer than the build 261 shown in the version
        // label, counts as a newer build.
        tick->Event_ContentReceived(QUrl(), 200,
                                    "{\"major\":2,\"minor\":1,\"bug\":0,\"build\":262,\"url\":\"" + page.toUtf8() + "\"}");
        for (QWidget *c : indicator)
            c->removeEventFilter(&watcher);
        QCOMPARE(order, (QStringList{"UpdateIcon", "UpdateLabel", "UpdateButton"}));
        QVERIFY(w->UpdateIcon()->isVisible());
        QCOMPARE(w->UpdateIcon()->size(), QSize(32, 32));
        QVERIFY(!w->UpdateIcon()->backdrop().isNull());
        QCOMPARE(w->UpdateLabel()->text(), QStringLiteral("A new KestrovaTV update is available!"));
        QCOMPARE(w->UpdateButton()->text(), QStringLiteral("Download"));
        QCOMPARE(ProgramState::instance().updateURL(), page);
        QTest::mouseClick(w->UpdateButton(), Qt::LeftButton);
        QCOMPARE(mDialogs->urls, QList<QUrl>{QUrl(page)});

        const QString newer = QStringLiteral("https://dl.kestrova.example/tv/2.1.1");
        // A later report while the indicator shows keeps it visible and replaces the page the
        // button opens.
        w->CheckForUpdates_UpdateAvailable(QStringLiteral("2.1.1 build 263"), newer);
        QVERIFY(!w->UpdateIcon()->isHidden() && !w->UpdateLabel()->isHidden() && !w->UpdateButton()->isHidden());
        QCOMPARE(ProgramState::instance().updateURL(), newer);
        w->UpdateButton()->click();
        QCOMPARE(mDialogs->urls, (QList<QUrl>{QUrl(page), QUrl(newer)}));
    }

    void screenshot()
    {
        MainWindow *w = openWindow();
        SegmentList *list = w->SegmentsList();
        list->AddRow({"1", "brushing", "", "How to brush your teeth", "100"});
        list->AddRow({"3", "welcome", "", "Welcome to our practice", "100"});
        list->AddRow({"2", "dQw4w9WgXcQ", "", "Flossing explained (YouTube)", "100"});
        list->AddRow({"0", "file:///home/praxis/office%20tour.mp4", "", "office tour.mp4", "80"});
        list->AddRow({"3", "promo-whitening", "", "Whitening offer", "100"});
        list->setListIndex(1);
        QCoreApplication::processEvents();
        // Renders the window with five rows and the second selected, at its design width.
        const QPixmap shot = w->grab();
        QVERIFY(shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/mainwindow.png")));
        QCOMPARE(shot.width(), 1200);
    }
};

KTV_TEST_MAIN(TestMainWindow, App, Suite::OwnFolders, FileTypes::Initialize)

#include "tst_mainwindow.moc"
