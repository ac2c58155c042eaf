#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <optional>

// The program's key/value store of user settings. Ordinary values live in a
// JSON object in <app data>/<name>/<name>.prefs; the sign-in tokens live in
// the protected storage and never in the file. A missing key reads as nil
// (an invalid QVariant); a key set to nil is kept with a null value.
namespace ModernPreferences {

// Every key the program stores, in one table (ModernPreferences.cpp) with its
// name in the file and whether it is a sign-in token (kept in the protected
// storage, never in the file).
enum class Key {
    EulaAgree,
    Name,
    Playlist,
    Autoplay,
    WinTop,
    WinLeft,
    WinWidth,
    WinHeight,
    WinMaximized,
    AccessToken,
    RefreshToken,
};
QString keyName(Key key);
bool isToken(Key key);

class Prefs : public QObject
{
    Q_OBJECT
public:
    explicit Prefs(const QString &appName, QObject *parent = nullptr);
    ~Prefs() override;

    QVariant Get(const QString &key) const;
    void Set(const QString &key, const QVariant &value);
    // Strict typed reads of ordinary keys: a value of another JSON type, a
    // number with a fraction or outside the int range, null or an absent key
    // all give nullopt ("no"/"yes"/1 are not booleans, 1e12 is not an int).
    std::optional<bool> GetBool(const QString &key) const;
    std::optional<int> GetInt(const QString &key) const;
    // The same by the program's own keys.
    QVariant Get(Key key) const { return Get(keyName(key)); }
    void Set(Key key, const QVariant &value) { Set(keyName(key), value); }
    std::optional<bool> GetBool(Key key) const { return GetBool(keyName(key)); }
    std::optional<int> GetInt(Key key) const { return GetInt(keyName(key)); }
    // Reads the preferences file (the result: whether it held a JSON object)
    // and starts reading both tokens from the protected storage. loaded()
    // follows once both have answered or kSecretReadTimeoutMs has passed,
    // whichever comes first; when the storage answers at once that is before
    // Load returns, so connect to loaded() first. Until then the tokens read
    // as nil. A token that answers after the bound is still taken, unless Set
    // has given that key a value since Load. Tokens an old preferences file
    // holds win over the stored ones and move to the protected storage, once
    // the storage has answered for them (or the bound has passed).
    bool Load();
    // Writes the file whole in place of the old one; false when it could not,
    // or when the text would be larger than kMaxFileBytes (Load would refuse
    // it): the stored file then stays as it was.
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
    // The longest Load waits for the protected storage before loaded().
    static constexpr int kSecretReadTimeoutMs = 5000;
    bool savePending() const { return mSaveTimer.isActive(); }

    // Only a regular file up to this size is read as the preferences file
    // (10,000 playlist rows are about 1 MB).
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // After Load: a preferences file was there that could not be read (not a
    // regular file, too large, not readable, or not a JSON object).
    bool foundBadFile() const { return mFoundBadFile; }
    // Where that file was moved to keep it (KestrovaTV.prefs.bad, then .bad.1,
    // .bad.2, ...); empty when it could not be moved aside, and then Save
    // never writes over it and reports False.
    QString keptBadFile() const { return mKeptBadFile; }

signals:
    // Load has finished: the tokens are read or the bound has passed.
    void loaded();

private:
    enum class ReadResult { Missing, Read, Unreadable };
    bool loadFile();
    void readTokens();
    void tokenRead(const QString &key, bool found, const QString &value);
    void finishLoad();
    static ReadResult readFile(const QString &path, QByteArray *data);
    void keepBadFile();
    void saveSoon();
    static constexpr int kMaxBadFiles = 1000;

    QString mAppName;
    QJsonObject mPreferences;
    QString mPreferencesFile;
    QHash<QString, QString> mTokens; // only tokens that are stored
    // While loading: the tokens whose read has not answered yet, the keys Set
    // since Load began, and the tokens of an old preferences file not handed
    // to the storage yet (a string, or nil for a null).
    QSet<QString> mUnansweredReads;
    QSet<QString> mSetSinceLoad;
    QHash<QString, QVariant> mFileTokens;
    bool mFileHeldTokens = false;
    bool mLoading = false;
    QTimer mLoadBound;
    bool mFoundBadFile = false;
    QString mKeptBadFile;
    bool mSaveRefused = false;
    QTimer mSaveTimer;
};

// The folder of the preferences file for that application name: the per-user
// application data folder's child of that name ($XDG_DATA_HOME/<name> here,
// the roaming %APPDATA%\<name> on Windows). The main window's logo opens it.
QString folder(const QString &appName);

// The one store, nil until Initialise has run.
Prefs *Preferences();
void Initialise(const QString &appName);
// Drops the store (tests).
void Reset();

} // namespace ModernPreferences
