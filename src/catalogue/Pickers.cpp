#include "Pickers.h"

#include "ChooseYouTubeWindow.h"
#include "Sheet.h"
#include "playlist/MainWindow.h"

namespace Pickers {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(&MainWindow::events(), &MainWindowEvents::pickerWanted, [](Picker picker) {
        MainWindow *main = existing<MainWindow>();
        if (!main)
            return;
        switch (picker) {
        case Picker::Greeting:
        case Picker::Education:
        case Picker::Marketing:
            break;
        case Picker::YouTube:
            Sheet::open<ChooseYouTubeWindow>(main);
            break;
        }
    });
}

} // namespace Pickers
