#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

// The program's key/value store of user settings. Ordinary values live in a
// JSON object in <app data>/<name>/<name>.prefs; the sign-in tokens live in
// the protected storage and never in the file. A missing key reads as nil
// (an invalid QVariant); a key set to nil is kept with a null value.
namespace ModernPreferences {

class Prefs : public QObject
{
    Q_OBJECT
public:
    explicit Prefs(const QString &appName, QObject *parent = nullptr);
    ~Prefs() override;

    QVariant Get(const QString &key) const;
    void Set(const QString &key, const QVariant &value);
    bool Load();
    bool Save();

    // store["key"] reads with Get; store["key"] = value writes with Set.
    class Entry
    {
    public:
        Entry(Prefs &prefs, QString key) : mPrefs(prefs), mKey(std::move(key)) {}
        operator QVariant() const { return mPrefs.Get(mKey); }
        Entry &operator=(const QVariant &value)
        {
            mPrefs.Set(mKey, value);
            return *this;
        }

    private:
        Prefs &mPrefs;
        QString mKey;
    };
    Entry operator[](const QString &key) { return Entry(*this, key); }
    QVariant operator[](const QString &key) const { return Get(key); }

    static bool isTokenKey(const QString &key);
    // The file the store reads and writes (empty before Load).
    QString filePath() const { return mPreferencesFile; }
    // Ordinary changes are written this long after the first change of a burst.
    static constexpr int kSaveDelayMs = 1000;
    // The longest Load waits for the protected storage, per token.
    static constexpr int kSecretReadTimeoutMs = 5000;
    bool savePending() const { return mSaveTimer.isActive(); }

private:
    void saveSoon();

    QString mAppName;
    QJsonObject mPreferences;
    QString mPreferencesFile;
    QHash<QString, QString> mTokens; // only tokens that are stored
    QTimer mSaveTimer;
};

// The one store, nil until Initialise has run.
Prefs *Preferences();
void Initialise(const QString &appName);
// Drops the store (tests).
void Reset();

} // namespace ModernPreferences
