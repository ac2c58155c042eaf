#pragma once

#include <QString>
#include <optional>

class SecretStore;
namespace ModernPreferences {
class Prefs;
}

// Bounded waits on a secret store and on a preferences store's Load, for
// tests; each returns false when the bound passes first.

// Loads the store and waits for its loaded().
bool loadPreferences(ModernPreferences::Prefs *prefs, int timeoutMs = 20000);
// Waits until the store has no write or removal pending.
bool waitForSecretsSettled(SecretStore &store, int timeoutMs = 20000);
// Reads one secret; nullopt when it is not stored, cannot be read or no
// answer came within the bound.
std::optional<QString> readStoredSecret(SecretStore &store, const QString &app, const QString &key,
                                        int timeoutMs = 20000);

// Removes the sign-in tokens that a real program moved into the session's
// keychain, so the next test starts signed out; waits until the keychain has
// confirmed the removals.
void clearStoredTokens();
