/*
 * Starts the program. The process-wide Qt attributes and the web viewer's preparation come before
 * the application object, then the menus, then the settings. If the settings fail to load, a
 * message is shown and the program exits with 1 before the event loop runs.
 */
#include <QApplication>
#include <QMessageBox>

#include "shell/App.h"
#include "base/FileTypes.h"
#include "base/MainMenuBar.h"
#include "platform/Dialogs.h"
#include "platform/HtmlViewer.h"
#include "platform/Settings.h"

int main(int argc, char *argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The embedded web pages share the widgets' OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HtmlViewer::prepareProcess();
    FileTypes::Initialize();
    App application(argc, argv);
    MainMenuBar::instance();
    application.ApplicationAddMenuHandlers();

    QString problem;
    if (!Settings::load(&problem)) {
        Dialogs::instance().message(nullptr, QStringLiteral("KestrovaTV cannot start: %1.").arg(problem));
        return 1;
    }
    return application.run();
}
