#include "StoredTokens.h"

#include <QVariant>

#include "base/ModernPreferences.h"

void clearStoredTokens()
{
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    prefs->Load();
    prefs->Set(QStringLiteral("access_token"), QVariant());
    prefs->Set(QStringLiteral("refresh_token"), QVariant());
    prefs->Save();
    ModernPreferences::Reset();
}
