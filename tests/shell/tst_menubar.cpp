// The menu bar: its menus and items against the table, lookups and handlers
// by name, the application's About and Help commands, Exit and the Edit
// commands on the focused text field; a shot of each menu.
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

#include "SuiteMain.h"
#include "RecordingDialogs.h"
#include "shell/App.h"
#include "base/MainMenuBar.h"
#include "base/Version.h"
#include "platform/Settings.h"

namespace {
// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;

// name, caption, shortcut ("-" caption: separator)
struct Row {
    // The objectName the action must carry, and also the key that MainMenuBar::item and
    // MainMenuBar::menu look it up by.
    const char *name;
    const char *caption;
    // Text for QKeySequence, where an empty string means no shortcut. Five rows carry one (Undo,
    // Cut, Copy, Paste, Select All), matching the count checked in structureAsTheTable.
    const char *shortcut;
};

// One inner list per top-level menu, in bar order. Its first row describes the menu's own action
// and the remaining rows its items in order. structureAsTheTable walks the bar against this row by
// row, so an item added here but not on the bar, or the other way round, fails the size
// comparisons.
const QList<QList<Row>> kMenus = {
    {{"FileMenu", "&File", ""},
     {"FileImportPlaylist", "Import Playlist...", ""},
     {"FileExportPlaylist", "Export Playlist...", ""},
     {"UntitledSeparator2", "-", ""},
     {"FileSignOut", "Sign Out", ""},
     {"UntitledSeparator1", "-", ""},
     {"FileQuit", "E&xit", ""}},
    {{"EditMenu", "&Edit", ""},
     {"EditUndo", "&Undo", "Ctrl+Z"},
     {"EditSeparator1", "-", ""},
     {"EditCut", "Cu&t", "Ctrl+X"},
     {"EditCopy", "&Copy", "Ctrl+C"},
     {"EditPaste", "&Paste", "Ctrl+V"},
     {"EditClear", "&Delete", ""},
     {"EditSeparator2", "-", ""},
     {"EditSelectAll", "Select &All", "Ctrl+A"}},
    {{"HelpMenu", "Help", ""},
     {"HelpOnlineSupport", "KestrovaTV Support", ""},
     {"UntitledSeparator", "-", ""},
     {"HelpZEKUFacebook", "Kestrova Facebook", ""},
     {"HelpZEKUTwitter", "Kestrova Twitter", ""},
     {"HelpZEKUInstagram", "Kestrova Instagram", ""},
     {"UntitledSeparator0", "-", ""},
     {"AboutZEKUTV", "About KestrovaTV", ""}},
};
} // namespace

// The slots run in declaration order against the single MainMenuBar instance. The About and Help
// handlers report through mDialogs, whose recorded messages and urls the tests inspect.
class TestMenuBar : public QObject
{
    Q_OBJECT

    RecordingDialogs *mDialogs = nullptr;

private slots:
    void initTestCase()
    {
        mDialogs = new RecordingDialogs;
        // Binds the application's handlers to the bar once for the whole run;
        // oneSharedBarRebuiltWhenItsOwnerDeletedIt binds them again after the bar is replaced.
        app()->ApplicationAddMenuHandlers();
    }

    void init()
    {
        // Each test counts messages and urls from zero, so recordings from an earlier test must
        // not carry over.
        mDialogs->messages.clear();
        mDialogs->urls.clear();
    }

    void cleanupTestCase() { delete mDialogs; }

    // Walks kMenus alongside the bar's top actions and each menu's actions, so order, names,
    // captions, shortcuts, separators, visibility and lookups by name must all agree with the
    // table.
    void structureAsTheTable()
    {
        MainMenuBar *bar = MainMenuBar::instance();
        const QList<QAction *> tops = bar->actions();
        QCOMPARE(tops.size(), kMenus.size());
        int shortcuts = 0;
        for (int m = 0; m < kMenus.size(); ++m) {
            const QList<Row> &rows = kMenus.at(m);
            QAction *top = tops.at(m);
            QCOMPARE(top->objectName(), QString::fromLatin1(rows.first().name));
            QCOMPARE(top->text(), QString::fromLatin1(rows.first().caption));
            QVERIFY(top->shortcut().isEmpty());
            QVERIFY(top->isVisible() && top->isEnabled());
            QMenu *menu = bar->menu(QString::fromLatin1(rows.first().name));
            QVERIFY(menu);
            QCOMPARE(menu, top->menu());
            const QList<QAction *> items = menu->actions();
            // The first row describes the menu itself, so a menu holds one action fewer than its
            // rows; File has seven rows and six items.
            QCOMPARE(items.size(), rows.size() - 1);
            for (int i = 1; i < rows.size(); ++i) {
                const Row &row = rows.at(i);
                QAction *item = items.at(i - 1);
                const QString name = QString::fromLatin1(row.name);
                QCOMPARE(item->objectName(), name);
                QCOMPARE(bar->item(name), item);
                QVERIFY(item->isVisible() && item->isEnabled());
                // A "-" caption marks a separator; its text is not compared here, and
                // bindingsEndWithTheirWindow checks that it is empty.
                if (QLatin1String(row.caption) == QLatin1String("-")) {
                    QVERIFY2(item->isSeparator(), row.name);
                } else {
                    QVERIFY2(!item->isSeparator(), row.name);
                    QCOMPARE(item->text(), QString::fromLatin1(row.caption));
                }
                // An empty shortcut string gives an empty QKeySequence, so items without one in
                // the table must have none set.
                QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut)));
                if (!item->shortcut().isEmpty())
                    ++shortcuts;
            }
        }
        QCOMPARE(shortcuts, 5);
        // These roles let the platform place Exit and About where it puts its own quit and about
        // commands, such as the application menu on macOS.
        QCOMPARE(bar->item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
        QCOMPARE(bar->item(QStringLiteral("AboutZEKUTV"))->menuRole(), QAction::AboutRole);
        // Lookups give null for an unknown name, and menu() answers only for menu names, not for
        // item names.
        QVERIFY(!bar->item(QStringLiteral("NoSuchItem")));
        QVERIFY(!bar->menu(QStringLiteral("FileQuit")));
    }

    // instance() hands out the same bar until something deletes it, then builds a new one;
    // handlers bound to the old bar's actions go with it, which is why they are bound again before
    // About is triggered.
    void oneSharedBarRebuiltWhenItsOwnerDeletedIt()
    {
        MainMenuBar *bar = MainMenuBar::instance();
        QCOMPARE(MainMenuBar::instance(), bar);
        {
            QMainWindow window;
            window.setMenuBar(bar); // the window owns and deletes it
            QCOMPARE(window.menuBar(), static_cast<QMenuBar *>(bar));
        }
        // The window deleted the old bar when the block ended, so this call must build a fresh bar
        // with the full set of items.
        MainMenuBar *again = MainMenuBar::instance();
        QVERIFY(again);
        QVERIFY(again->item(QStringLiteral("FileSignOut")));
        // The application binds its items to the new bar again.
        app()->ApplicationAddMenuHandlers();
        again->item(QStringLiteral("AboutZEKUTV"))->trigger();
        // One message shows that About on the new bar reaches the application's handler exactly
        // once.
        QCOMPARE(mDialogs->messages.size(), 1);
    }

    void bindingsEndWithTheirWindow()
    {
        MainMenuBar *bar = MainMenuBar::instance();
        QAction *exportItem = bar->item(QStringLiteral("FileExportPlaylist"));
        // Nobody bound: choosing the item does nothing, and the bar has no
        // command of its own for it.
        exportItem->trigger();
        int calls = 0;
        {
            QWidget window;
            // window is the connection's context object, so destroying it at the end of the block
            // disconnects the lambda.
            connect(exportItem, &QAction::triggered, &window, [&calls] { ++calls; });
            exportItem->trigger();
            QCOMPARE(calls, 1);
        }
        exportItem->trigger();
        // Still one: the trigger after the window is gone reaches no handler.
        QCOMPARE(calls, 1);
        // A separator is no command.
        QVERIFY(bar->item(QStringLiteral("UntitledSeparator1"))->isSeparator());
        QVERIFY(bar->item(QStringLiteral("UntitledSeparator1"))->text().isEmpty());
    }

    void aboutBox()
    {
        MainMenuBar::instance()->item(QStringLiteral("AboutZEKUTV"))->trigger();
        QCOMPARE(mDialogs->messages.size(), 1);
        const QStringList lines = mDialogs->messages.first().split(QLatin1Char('\n'));
        // Splitting on newlines must give exactly three parts, so an extra line or a trailing
        // newline fails here.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("KestrovaTV version 2.0.1 build 261"));
        QCOMPARE(lines.at(1), QString());
        QCOMPARE(lines.at(2), Version::copyrightLine());
        QVERIFY(lines.at(2).contains(QStringLiteral("Kestrova")));
        // Chosen again, the same box.
        MainMenuBar::instance()->item(QStringLiteral("AboutZEKUTV"))->trigger();
        QCOMPARE(mDialogs->messages.size(), 2);
        // Equality with App::aboutText() shows the box shows that function's text unchanged.
        QCOMPARE(mDialogs->messages.at(1), App::aboutText());
    }

    // Each row pairs a Help item with the Settings key its address is read from; the key travels
    // as int and is turned back with Settings::Key.
    void helpPages_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("setting");
        QTest::newRow("support") << "HelpOnlineSupport" << int(Settings::SupportUrl);
        QTest::newRow("facebook") << "HelpZEKUFacebook" << int(Settings::FacebookUrl);
        QTest::newRow("twitter") << "HelpZEKUTwitter" << int(Settings::TwitterUrl);
        QTest::newRow("instagram") << "HelpZEKUInstagram" << int(Settings::InstagramUrl);
    }

    void helpPages()
    {
        QFETCH(QString, item);
        QFETCH(int, setting);
        // A distinct address per row, built from the item name, so a handler opening another
        // item's address fails the comparison.
        const QString address = QStringLiteral("https://pages.test/%1?from=menu").arg(item);
        Settings::setForTests(Settings::Key(setting), address);
        MainMenuBar::instance()->item(item)->trigger();
        // Exactly the one URL that was set, and no message: a configured page opens without any
        // dialog.
        QCOMPARE(mDialogs->urls, QList<QUrl>({QUrl(address)}));
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void helpPageNotSetUp()
    {
        // An empty address counts as not set up, so the handler opens nothing and shows a message
        // instead.
        Settings::setForTests(Settings::TwitterUrl, QString());
        MainMenuBar::instance()->item(QStringLiteral("HelpZEKUTwitter"))->trigger();
        QVERIFY(mDialogs->urls.isEmpty());
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(mDialogs->messages.first().startsWith(QStringLiteral("Could not open the page")));
    }

    // The Edit items act on whichever widget has focus, so the window must be shown and active
    // before focus can be set and checked.
    void editCommandsOnTheFocusedField()
    {
        QWidget window;
        auto *line = new QLineEdit(&window);
        auto *text = new QPlainTextEdit(&window);
        line->move(0, 0);
        text->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, kBound));
        MainMenuBar *bar = MainMenuBar::instance();
        // Triggers an item by name, as choosing it from the menu would.
        auto choose = [bar](const char *name) { bar->item(QString::fromLatin1(name))->trigger(); };

        line->setFocus();
        QVERIFY(QTest::qWaitFor([line] { return line->hasFocus(); }, kBound));
        line->setText(QStringLiteral("waiting room"));
        choose("EditSelectAll");
        QCOMPARE(line->selectedText(), QStringLiteral("waiting room"));
        choose("EditCopy");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("waiting room"));
        // Selects the first eight characters, so the cut leaves "room" and puts "waiting " on the
        // clipboard in place of the copied "waiting room".
        line->setSelection(0, 8); // "waiting "
        choose("EditCut");
        QCOMPARE(line->text(), QStringLiteral("room"));
        choose("EditUndo");
        QCOMPARE(line->text(), QStringLiteral("waiting room"));
        // Start 7, length 5 covers " room"; Delete removes it without touching the clipboard,
        // which still holds "waiting ".
        line->setSelection(7, 5); // " room"
        choose("EditClear");
        QCOMPARE(line->text(), QStringLiteral("waiting"));
        // Moves the cursor to the end without selecting, so Paste appends: "waiting" + "waiting "
        // gives the expected text.
        line->end(false);
        choose("EditPaste");
        QCOMPARE(line->text(), QStringLiteral("waitingwaiting ")); // the cut text

        text->setFocus();
        QVERIFY(QTest::qWaitFor([text] { return text->hasFocus(); }, kBound));
        text->setPlainText(QStringLiteral("one two"));
        choose("EditSelectAll");
        // Select All then Delete empties the whole document, and one Undo must bring all of it
        // back.
        choose("EditClear");
        QCOMPARE(text->toPlainText(), QString());
        choose("EditUndo");
        QCOMPARE(text->toPlainText(), QStringLiteral("one two"));
        // The line field's text is untouched by commands aimed at the other field.
        QCOMPARE(line->text(), QStringLiteral("waitingwaiting ")); // the cut text
    }

    // Saves a picture of the bar and of each menu under the build folder's shots folder; only the
    // saves are checked, not what the pictures show.
    void renderMenus()
    {
        const QString folder = QStringLiteral(KTV_BINARY_DIR "/shots");
        QVERIFY(QDir().mkpath(folder));
        QMainWindow window;
        window.resize(480, 300);
        window.setMenuBar(MainMenuBar::instance());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        QVERIFY(window.grab().save(folder + QStringLiteral("/menubar.png")));
        for (const char *name : {"FileMenu", "EditMenu", "HelpMenu"}) {
            QMenu *menu = MainMenuBar::instance()->menu(QString::fromLatin1(name));
            // Each menu pops up just below the bar and is hidden before the next, so each picture
            // holds one menu.
            menu->popup(window.mapToGlobal(QPoint(10, 30)));
            QVERIFY(QTest::qWaitForWindowExposed(menu, kBound));
            QVERIFY(menu->grab().save(folder + QStringLiteral("/menu-%1.png").arg(QLatin1String(name))));
            menu->hide();
        }
        window.setMenuBar(nullptr);
    }

    void exitClosesWindowsAndQuits()
    {
        // Last: it ends the event loop of this program's application object.
        auto *window = new QWidget;
        // Closing then destroys the window, so the destroyed signal shows that Exit closed it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        bool closed = false;
        connect(window, &QObject::destroyed, this, [&closed] { closed = true; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, kBound));
        bool quit = false;
        QEventLoop loop;
        // The trigger is queued so it runs inside loop.exec(), making loop the innermost loop that
        // the quit ends.
        QTimer::singleShot(0, [&] { MainMenuBar::instance()->item(QStringLiteral("FileQuit"))->trigger(); });
        // If Exit never quits, this ends the loop with 1 after kBound milliseconds, so the test
        // fails instead of hanging.
        QTimer::singleShot(kBound, &loop, [&loop] { loop.exit(1); });
        // The quit request ends the innermost loop with code 0.
        quit = loop.exec() == 0;
        // A window deleted on close is removed through a deferred delete; sending those events
        // lets destroyed fire before closed is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(quit);
        QVERIFY(closed);
    }
};

KTV_TEST_MAIN(TestMenuBar, App, Suite::OwnFolders)

#include "tst_menubar.moc"
