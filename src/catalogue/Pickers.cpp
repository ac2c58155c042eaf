/*
 * Routes the main window's picker requests to the four picker windows. One lambda, connected once,
 * maps each Picker value to its window type and opens it as a sheet over the main window.
 */
#include "Pickers.h"

#include "ChooseGreetingWindow.h"
#include "ChooseMarketingWindow.h"
#include "ChooseYouTubeWindow.h"
#include "ChooseZEKUWindow.h"
#include "Sheet.h"
#include "playlist/MainWindow.h"

namespace Pickers {

namespace {
// Opens the picker over the main window; the row it chooses is appended
// there (connected once per picker instance).
template <class T>
void openOver(MainWindow *main)
{
    T *picker = Sheet::open<T>(main);
    // Sheet::open may hand back the picker that is already open, so UniqueConnection keeps a
    // reused picker from appending each row twice.
    QObject::connect(picker, &PickerWindow::rowChosen, main, &MainWindow::appendChosenRow, Qt::UniqueConnection);
}
} // namespace

void install()
{
    // A second call would connect a second lambda, and then every request would be handled twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(&MainWindow::events(), &MainWindowEvents::pickerWanted, [](Picker picker) {
        MainWindow *main = existing<MainWindow>();
        // With no main window there is nothing to show the picker over, so the request is dropped.
        if (!main)
            return;
        switch (picker) {
        case Picker::Greeting:
            openOver<ChooseGreetingWindow>(main);
            break;
        case Picker::Education:
            openOver<ChooseZEKUWindow>(main);
            break;
        case Picker::Marketing:
            openOver<ChooseMarketingWindow>(main);
            break;
        case Picker::YouTube:
            openOver<ChooseYouTubeWindow>(main);
            break;
        }
    });
}

} // namespace Pickers
