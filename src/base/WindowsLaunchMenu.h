#pragma once

#include <QAction>
#include <QString>

// The File menu item "Launch KestrovaTV on System Start": checked while the
// program is set to start when the user signs in. Choosing it writes or
// deletes that setting first and moves the check mark only once that worked;
// a failure is told in a message box and leaves the mark as it was.
class WindowsLaunchMenu : public QAction
{
    Q_OBJECT
public:
    explicit WindowsLaunchMenu(QObject *parent = nullptr);

    // The item's action: toggles the setting and the check mark. Returns
    // false: the command counts as not handled, so nothing else runs for it.
    bool Event_Action();

    // The stored start command; empty when absent or unreadable.
    static QString RunValue();
    // The command the item stores: the executable's full native path in
    // double quotes (the Windows form; the Linux entry quotes it its own way).
    static QString command();
};
