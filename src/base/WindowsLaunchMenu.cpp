/*
 * Keeps a checkable menu action in step with the start-on-sign-in setting held by Autostart. The
 * triggered handler first undoes Qt's own toggle, then Event_Action writes or removes the setting
 * and sets the mark from the outcome. The mark therefore shows what was stored. A failure goes to
 * a message box over the active window and leaves the mark untouched.
 */
#include "WindowsLaunchMenu.h"

#include <QApplication>
#include <QDir>

#include "platform/Autostart.h"
#include "platform/Dialogs.h"

namespace {
QString executablePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }
} // namespace

WindowsLaunchMenu::WindowsLaunchMenu(QObject *parent) : QAction(parent)
{
    setObjectName(QStringLiteral("aWindowsLaunchMenu"));
    setText(QStringLiteral("Launch KestrovaTV on System Start"));
    setCheckable(true);
    // Qt flips a checkable item before it reports the choice; the mark is
    // put back and then moved by the action alone, after the write.
    connect(this, &QAction::triggered, this, [this](bool checkedNow) {
        {
            // Signals are blocked so that putting the old mark back does not report a second
            // change as if the user had made it.
            const QSignalBlocker blocker(this);
            setChecked(!checkedNow);
        }
        Event_Action();
    });
}

bool WindowsLaunchMenu::Event_Action()
{
    QString error;
    // The mark still shows the state before the click, so checked means the entry is on now and
    // has to be removed.
    if (isChecked()) {
        if (!Autostart::remove(&error)) {
            Dialogs::instance().message(QApplication::activeWindow(),
                                        QStringLiteral("KestrovaTV could not turn off launching on system start.\n\n%1.")
                                            .arg(error));
            return false;
        }
        setChecked(false);
    } else {
        if (!Autostart::write(executablePath(), &error)) {
            Dialogs::instance().message(QApplication::activeWindow(),
                                        QStringLiteral("KestrovaTV could not turn on launching on system start.\n\n%1.")
                                            .arg(error));
            return false;
        }
        setChecked(true);
    }
    return false;
}

QString WindowsLaunchMenu::RunValue()
{
    QString value;
    // A failed read gives an empty text, the same as an absent entry.
    if (!Autostart::read(value))
        return QString();
    return value;
}

QString WindowsLaunchMenu::command() { return QLatin1Char('"') + executablePath() + QLatin1Char('"'); }
