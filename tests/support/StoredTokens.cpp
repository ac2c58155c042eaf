/*
 * Bounded waits for the asynchronous preferences and secret stores. Each one connects its callback
 * to a local QObject, starts the operation, then spins QTest::qWaitFor until the callback, or a
 * pending count of zero, shows it is done. clearStoredTokens() chains these waits to blank both
 * tokens and wait for the keychain.
 */
#include "StoredTokens.h"

#include <QObject>
#include <QTest>
#include <QVariant>

#include "base/ModernPreferences.h"
#include "platform/SecretStore.h"

bool loadPreferences(ModernPreferences::Prefs *prefs, int timeoutMs)
{
    bool loaded = false;
    QObject watcher;
    // Connected before Load(), so a loaded signal emitted during Load() itself is not missed.
    QObject::connect(prefs, &ModernPreferences::Prefs::loaded, &watcher, [&loaded] { loaded = true; });
    prefs->Load();
    return QTest::qWaitFor([&] { return loaded; }, timeoutMs);
}

bool waitForSecretsSettled(SecretStore &store, int timeoutMs)
{
    return QTest::qWaitFor([&store] { return store.pendingWrites() == 0; }, timeoutMs);
}

std::optional<QString> readStoredSecret(SecretStore &store, const QString &app, const QString &key, int timeoutMs)
{
    bool answered = false;
    std::optional<QString> secret;
    QObject watcher; // no answer reaches this function after it returned
    store.read(app, key, &watcher, [&](SecretStore::ReadStatus status, const QString &value) {
        answered = true;
        if (status == SecretStore::ReadStatus::Found)
            secret = value;
    });
    (void)QTest::qWaitFor([&] { return answered; }, timeoutMs);
    return secret;
}

void clearStoredTokens()
{
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    // Tokens are blanked with null QVariants and saved; Reset() then drops the preferences object
    // before the wait on the secret store's writes.
    loadPreferences(prefs);
    prefs->Set(QStringLiteral("access_token"), QVariant());
    prefs->Set(QStringLiteral("refresh_token"), QVariant());
    prefs->Save();
    ModernPreferences::Reset();
    waitForSecretsSettled(SecretStore::instance());
}
