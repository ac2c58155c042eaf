#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>

class QAction;
class QMenu;

// The program's one menu bar: File, Edit and Help. Every menu and item
// carries its name as object name and is found by it; commands reach their
// handlers by item name. The bar serves the application and the main window
// (which takes it over with setMenuBar); handlers are kept apart from the bar
// object, so they stay bound should the bar ever be built again.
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

    // Binds the handler of an item name (replacing an earlier one). A handler
    // returns true when it handled the command.
    void bind(const QString &name, std::function<bool()> handler);
    void unbind(const QString &name);
    // Runs the handler bound to the name; false when none is bound or it did
    // not handle the command.
    bool invoke(const QString &name);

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
    void choose(const QString &name);
    // The built-in commands of items no handler took: Exit and the Edit items.
    bool runOwnAction(const QString &name);

    static QPointer<MainMenuBar> sInstance;
};
