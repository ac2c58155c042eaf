#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <cstddef>

class QAction;
class QMenu;

// The program's one menu bar: File, Edit and Help. Every menu and item
// carries its name as object name and is found by it. A window binds an item
// by connecting to its triggered() with itself as the context, so the binding
// ends with the window. The bar runs only its own commands: Exit, and the
// Edit items on the focused text field. The bar serves the application and
// the main window (which takes it over with setMenuBar).
class MainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    // The shared bar, built on first use (and again if its owner deleted it).
    static MainMenuBar *instance();
    ~MainMenuBar() override;

    // The item or menu of that name (also the launch item once inserted);
    // nullptr when there is none.
    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;

    // The menu operations, each building one menu and appending it.
    void FileMenu();
    void EditMenu();
    void HelpMenu();

    // One row of a menu's item table.
    struct ItemEntry {
        const char *name;
        const char *caption; // "-" makes a separator
        const char *shortcut;
    };

private:
    MainMenuBar();
    template <std::size_t N>
    void buildMenu(const char *menuName, const char *caption, const ItemEntry (&items)[N]);
    QMenu *addNamedMenu(const QString &name, const QString &caption);
    QAction *addNamedItem(const QString &menuName, const QString &name, const QString &caption,
                          const QString &shortcut = QString());
    // The bar's own commands: Exit and the Edit items; false for any other.
    bool runOwnAction(const QString &name);

    static QPointer<MainMenuBar> sInstance;
};
