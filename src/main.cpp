#include <QApplication>
#include <QMessageBox>

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/MainMenuBar.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

int main(int argc, char *argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    FileTypes::_Initialize();
    App application(argc, argv);
    MainMenuBar::instance();
    application._ApplicationAddMenuHandlers();

    QString problem;
    if (!Settings::load(&problem)) {
        Dialogs::instance().message(nullptr, QStringLiteral("KestrovaTV cannot start: %1.").arg(problem));
        return 1;
    }
    return application.run();
}
