#include "UserAuthenticator.h"

#include "platform/Settings.h"

namespace {
QString gZekuURL;
bool gZekuURLSet = false;
} // namespace

QString UserAuthenticator::zekuURL()
{
    if (!gZekuURLSet)
        return Settings::serviceHost();
    return gZekuURL;
}

void UserAuthenticator::setZekuURL(const QString &host)
{
    gZekuURL = host;
    gZekuURLSet = true;
}
