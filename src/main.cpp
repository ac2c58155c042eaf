#include <QApplication>
#include <QMessageBox>

#include "shell/App.h"
#include "base/FileTypes.h"
#include "base/MainMenuBar.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

int main(int argc, char *argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    FileTypes::Initialize();
    App application(argc, argv);
    MainMenuBar::instance();
    application.ApplicationAddMenuHandlers();

    QString missing;
    if (!Settings::load(&missing)) {
        Dialogs::instance().message(nullptr, QStringLiteral("KestrovaTV cannot start: the setting %1 is missing.").arg(missing));
        return 1;
    }
    return application.run();
}
