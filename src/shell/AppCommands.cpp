// The application object's menu commands: About and the four Help pages.
#include <QAction>
#include <QApplication>
#include <QUrl>

#include "App.h"
#include "base/MainMenuBar.h"
#include "base/Version.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

namespace {
bool openPage(Settings::Key key)
{
    // An empty setting, an address that fails strict parsing, or a browser that will not open all
    // lead to the same message, which names the address.
    const QString address = Settings::value(key);
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || !Dialogs::instance().openUrl(url))
        Dialogs::instance().message(QApplication::activeWindow(),
                                    QStringLiteral("Could not open the page %1 in your web browser.").arg(address));
    // The result is true even on failure: the command counts as handled once the user has been
    // told.
    return true;
}
} // namespace

void App::ApplicationAddMenuHandlers()
{
    MainMenuBar *bar = MainMenuBar::instance();
    // Each menu item is looked up by its name. The handlers' bool results are discarded by these
    // signal connections.
    connect(bar->item(QStringLiteral("AboutZEKUTV")), &QAction::triggered, this, &App::AboutZEKUTV);
    connect(bar->item(QStringLiteral("HelpZEKUFacebook")), &QAction::triggered, this, &App::HelpZEKUFacebook);
    connect(bar->item(QStringLiteral("HelpZEKUInstagram")), &QAction::triggered, this, &App::HelpZEKUInstagram);
    connect(bar->item(QStringLiteral("HelpZEKUTwitter")), &QAction::triggered, this, &App::HelpZEKUTwitter);
    connect(bar->item(QStringLiteral("HelpOnlineSupport")), &QAction::triggered, this, &App::HelpOnlineSupport);
}

QString App::aboutText()
{
    return QStringLiteral("KestrovaTV version ") + Version::versionText() + QStringLiteral("\n\n") + Version::copyrightLine();
}

bool App::AboutZEKUTV()
{
    Dialogs::instance().message(QApplication::activeWindow(), aboutText());
    return true;
}

// Each Help command opens the page that its setting names, through openPage.
bool App::HelpOnlineSupport() { return openPage(Settings::SupportUrl); }
bool App::HelpZEKUFacebook() { return openPage(Settings::FacebookUrl); }
bool App::HelpZEKUTwitter() { return openPage(Settings::TwitterUrl); }
bool App::HelpZEKUInstagram() { return openPage(Settings::InstagramUrl); }
