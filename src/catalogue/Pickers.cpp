#include "Pickers.h"

#include "ChooseGreetingWindow.h"
#include "ChooseMarketingWindow.h"
#include "ChooseYouTubeWindow.h"
#include "ChooseZEKUWindow.h"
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
            Sheet::open<ChooseGreetingWindow>(main);
            break;
        case Picker::Education:
            Sheet::open<ChooseZEKUWindow>(main);
            break;
        case Picker::Marketing:
            Sheet::open<ChooseMarketingWindow>(main);
            break;
        case Picker::YouTube:
            Sheet::open<ChooseYouTubeWindow>(main);
            break;
        }
    });
}

} // namespace Pickers
