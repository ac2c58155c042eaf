/*
 * Builds the program's single shared menu bar from three static item tables: File, Edit and Help,
 * appended in that order by the constructor. Every menu and item gets its table name as object
 * name, and menu() and item() find them by walking the bar's actions. Only the Exit item and the
 * items whose names start with "Edit" are connected, to runOwnAction. Exit closes the windows and
 * asks the program to end. An Edit command goes to whichever line, rich or plain text field has
 * focus, through runEdit. Any other item does nothing until a window connects to it.
 */
#include "MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ProgramState.h"

// A QPointer goes null when the bar is deleted, for instance by the window that took it over, so
// instance() then builds a fresh bar.
QPointer<MainMenuBar> MainMenuBar::sInstance;

namespace {
// The standard editing commands on a text field; "Delete" removes the
// selection (the line field also the character after the cursor).
template <class Edit, class Clear>
bool runEdit(Edit *edit, const QString &command, Clear clear)
{
    // An unknown command returns false, which runOwnAction passes on as not handled; the Clear
    // callable supplies "Delete", since a line field and the text fields remove text differently.
    if (command == QLatin1String("EditUndo"))
        edit->undo();
    else if (command == QLatin1String("EditCut"))
        edit->cut();
    else if (command == QLatin1String("EditCopy"))
        edit->copy();
    else if (command == QLatin1String("EditPaste"))
        edit->paste();
    else if (command == QLatin1String("EditClear"))
        clear();
    else if (command == QLatin1String("EditSelectAll"))
        edit->selectAll();
    else
        return false;
    return true;
}

// The cursor is a copy, so it is handed back after the removal; a read-only field is left
// untouched.
template <class Edit>
void removeSelection(Edit *edit)
{
    if (edit->isReadOnly())
        return;
    QTextCursor cursor = edit->textCursor();
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

// The command on the focused text field; false when no text field has focus.
bool editFocused(const QString &command)
{
    // The focused widget is tried as a line field, then a rich text field, then a plain text
    // field; with no focus or any other widget the command is not run.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return runEdit(line, command, [line] { line->del(); });
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return runEdit(text, command, [text] { removeSelection(text); });
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return runEdit(plain, command, [plain] { removeSelection(plain); });
    return false;
}
} // namespace

MainMenuBar *MainMenuBar::instance()
{
    if (!sInstance)
        sInstance = new MainMenuBar;
    return sInstance.data();
}

MainMenuBar::MainMenuBar() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    FileMenu();
    EditMenu();
    HelpMenu();
}

MainMenuBar::~MainMenuBar() = default;

// The name goes on both the menu and its bar action, so menu() finds it through the menu and
// item() through the top-level action.
QMenu *MainMenuBar::addNamedMenu(const QString &name, const QString &caption)
{
    QMenu *m = addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QAction *MainMenuBar::addNamedItem(const QString &menuName, const QString &name, const QString &caption,
                                   const QString &shortcut)
{
    QMenu *m = menu(menuName);
    QAction *action = nullptr;
    // A "-" caption makes a separator, whose shortcut is ignored and which is never connected,
    // though it still gets its name below.
    if (caption == QLatin1String("-")) {
        action = m->addSeparator();
    } else {
        action = m->addAction(caption);
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        if (name == QLatin1String("FileQuit") || name.startsWith(QLatin1String("Edit")))
            connect(action, &QAction::triggered, this, [this, name] { runOwnAction(name); });
    }
    action->setObjectName(name);
    return action;
}

namespace {
using ItemEntry = MainMenuBar::ItemEntry;

// Each separator has its own name, so item() can find every row, including separators.
const ItemEntry kFileItems[] = {
    {"FileImportPlaylist", "Import Playlist...", ""},
    {"FileExportPlaylist", "Export Playlist...", ""},
    {"UntitledSeparator2", "-", ""},
    {"FileSignOut", "Sign Out", ""},
    {"UntitledSeparator1", "-", ""},
    {"FileQuit", "E&xit", ""},
};

const ItemEntry kEditItems[] = {
    {"EditUndo", "&Undo", "Ctrl+Z"},
    {"EditSeparator1", "-", ""},
    {"EditCut", "Cu&t", "Ctrl+X"},
    {"EditCopy", "&Copy", "Ctrl+C"},
    {"EditPaste", "&Paste", "Ctrl+V"},
    {"EditClear", "&Delete", ""},
    {"EditSeparator2", "-", ""},
    {"EditSelectAll", "Select &All", "Ctrl+A"},
};

const ItemEntry kHelpItems[] = {
    {"HelpOnlineSupport", "KestrovaTV Support", ""},
    {"UntitledSeparator", "-", ""},
    {"HelpZEKUFacebook", "Kestrova Facebook", ""},
    {"HelpZEKUTwitter", "Kestrova Twitter", ""},
    {"HelpZEKUInstagram", "Kestrova Instagram", ""},
    {"UntitledSeparator0", "-", ""},
    {"AboutZEKUTV", "About KestrovaTV", ""},
};
} // namespace

template <std::size_t N>
void MainMenuBar::buildMenu(const char *menuName, const char *caption, const ItemEntry (&items)[N])
{
    const QString name = QString::fromLatin1(menuName);
    addNamedMenu(name, QString::fromLatin1(caption));
    for (const ItemEntry &entry : items)
        addNamedItem(name, QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption),
                     QString::fromLatin1(entry.shortcut));
}

void MainMenuBar::FileMenu()
{
    buildMenu("FileMenu", "&File", kFileItems);
    // This has to follow buildMenu, because item() finds only rows already added; QuitRole lets Qt
    // place Exit where the platform expects it.
    item(QStringLiteral("FileQuit"))->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::EditMenu() { buildMenu("EditMenu", "&Edit", kEditItems); }

void MainMenuBar::HelpMenu()
{
    buildMenu("HelpMenu", "Help", kHelpItems);
    item(QStringLiteral("AboutZEKUTV"))->setMenuRole(QAction::AboutRole);
}

QMenu *MainMenuBar::menu(const QString &name) const
{
    for (QAction *top : actions()) {
        if (top->menu() && top->menu()->objectName() == name)
            return top->menu();
    }
    return nullptr;
}

// Only the top-level actions and one level of menu under them are searched, and the first match
// wins if two rows share a name.
QAction *MainMenuBar::item(const QString &name) const
{
    for (QAction *top : actions()) {
        if (top->objectName() == name)
            return top;
        if (QMenu *m = top->menu()) {
            for (QAction *a : m->actions()) {
                if (a->objectName() == name)
                    return a;
            }
        }
    }
    return nullptr;
}

bool MainMenuBar::runOwnAction(const QString &name)
{
    // The windows close before the quit request is emitted.
    if (name == QLatin1String("FileQuit")) {
        // The windows close first (the main window keeps its geometry and
        // playlist on the way), then the application ends.
        QApplication::closeAllWindows();
        ProgramState::instance().requestQuit();
        return true;
    }
    if (name.startsWith(QLatin1String("Edit")))
        return editFocused(name);
    return false;
}
