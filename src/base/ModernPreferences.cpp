#include "ModernPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/SecretStore.h"
#include "platform/SystemLog.h"

namespace ModernPreferences {

namespace {
Prefs *gPreferences = nullptr;

struct KeyEntry {
    Key key;
    const char *name;
    bool token;
};
const KeyEntry kKeys[] = {
    {Key::EulaAgree, "eula_agree", false},
    {Key::Name, "name", false},
    {Key::Playlist, "playlist", false},
    {Key::Autoplay, "autoplay", false},
    {Key::WinTop, "winTop", false},
    {Key::WinLeft, "winLeft", false},
    {Key::WinWidth, "winWidth", false},
    {Key::WinHeight, "winHeight", false},
    {Key::WinMaximized, "winMaximized", false},
    {Key::AccessToken, "access_token", true},
    {Key::RefreshToken, "refresh_token", true},
};

const KeyEntry &entry(Key key)
{
    for (const KeyEntry &e : kKeys) {
        if (e.key == key)
            return e;
    }
    Q_UNREACHABLE();
}

const QString kAccessToken = keyName(Key::AccessToken);
const QString kRefreshToken = keyName(Key::RefreshToken);

// The per-user application data folder itself: on Windows the roaming
// %APPDATA% (GenericDataLocation would be the local one), here
// $XDG_DATA_HOME. Qt gives it only as AppDataLocation, with the organisation
// and the application name appended as one folder each; those are taken off.
QString appDataFolder()
{
    QString path = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    for (const QString &name : {QCoreApplication::applicationName(), QCoreApplication::organizationName()}) {
        if (!name.isEmpty())
            path = QFileInfo(path).path();
    }
    return path;
}
} // namespace

QString folder(const QString &appName) { return QDir(appDataFolder()).filePath(appName); }

Prefs *Preferences() { return gPreferences; }

void Initialise(const QString &appName)
{
    delete gPreferences;
    gPreferences = new Prefs(appName);
}

void Reset()
{
    delete gPreferences;
    gPreferences = nullptr;
}

Prefs::Prefs(const QString &appName, QObject *parent) : QObject(parent), mAppName(appName)
{
    mSaveTimer.setSingleShot(true);
    mSaveTimer.setInterval(kSaveDelayMs);
    connect(&mSaveTimer, &QTimer::timeout, this, [this] {
        if (!Save())
            SystemLog::write(SystemLog::Level::Error, QStringLiteral("Could not save preferences to %1").arg(mPreferencesFile));
    });
    mLoadBound.setSingleShot(true);
    mLoadBound.setInterval(kSecretReadTimeoutMs);
    connect(&mLoadBound, &QTimer::timeout, this, [this] {
        for (const QString &key : std::as_const(mUnansweredReads))
            SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The keychain did not answer for %1 within %2 s; the start goes on without it")
                                       .arg(key)
                                       .arg(kSecretReadTimeoutMs / 1000));
        finishLoad();
    });
}

Prefs::~Prefs() = default;

QString keyName(Key key) { return QString::fromLatin1(entry(key).name); }
bool isToken(Key key) { return entry(key).token; }

bool Prefs::isTokenKey(const QString &key)
{
    for (const KeyEntry &e : kKeys) {
        if (e.token && key == QLatin1String(e.name))
            return true;
    }
    return false;
}

QVariant Prefs::Get(const QString &key) const
{
    if (isTokenKey(key)) {
        auto it = mTokens.constFind(key);
        return it == mTokens.constEnd() ? QVariant() : QVariant(it.value());
    }
    auto it = mPreferences.constFind(key);
    if (it == mPreferences.constEnd() || it->isNull() || it->isUndefined())
        return QVariant();
    return it->toVariant();
}

std::optional<bool> Prefs::GetBool(const QString &key) const
{
    const QJsonValue value = mPreferences.value(key); // never a token key
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<int> Prefs::GetInt(const QString &key) const
{
    const QJsonValue value = mPreferences.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(number);
}

void Prefs::Set(const QString &key, const QVariant &value)
{
    if (isTokenKey(key)) {
        // Replaces what a read still under way or an old file would give.
        mSetSinceLoad.insert(key);
        mFileTokens.remove(key);
        // Written through at once; kept in memory even when the storage
        // refuses, so this run goes on signed in.
        if (value.isValid() && !value.isNull()) {
            QString text = value.toString();
            mTokens.insert(key, text);
            SecretStore::instance().write(mAppName, key, text);
        } else {
            mTokens.remove(key);
            SecretStore::instance().remove(mAppName, key);
        }
        return;
    }
    if (!value.isValid() || value.isNull())
        mPreferences.insert(key, QJsonValue(QJsonValue::Null));
    else
        mPreferences.insert(key, QJsonValue::fromVariant(value));
    saveSoon();
}

void Prefs::saveSoon()
{
    if (!mPreferencesFile.isEmpty() && !mSaveTimer.isActive())
        mSaveTimer.start();
}

bool Prefs::Load()
{
    const QString ownFolder = folder(mAppName);
    if (!QFileInfo::exists(ownFolder))
        QDir().mkpath(ownFolder);
    mPreferencesFile = QDir(ownFolder).filePath(mAppName + QStringLiteral(".prefs"));
    const bool fileRead = loadFile();
    readTokens();
    return fileRead;
}

bool Prefs::loadFile()
{
    mFileTokens.clear();
    mFileHeldTokens = false;
    QByteArray data;
    switch (readFile(mPreferencesFile, &data)) {
    case ReadResult::Missing:
        return false;
    case ReadResult::Unreadable:
        keepBadFile();
        return false;
    case ReadResult::Read:
        break;
    }

    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        keepBadFile();
        return false;
    }

    QJsonObject object = doc.object();
    for (const QString &key : {kAccessToken, kRefreshToken}) {
        if (!object.contains(key))
            continue;
        const QJsonValue v = object.value(key);
        if (v.isString())
            mFileTokens.insert(key, v.toString());
        else if (v.isNull())
            mFileTokens.insert(key, QVariant());
        object.remove(key);
        mFileHeldTokens = true;
    }
    mPreferences = object;
    return true;
}

void Prefs::readTokens()
{
    // The tokens are read from the protected storage once, here.
    const QStringList keys{kAccessToken, kRefreshToken};
    mUnansweredReads = QSet<QString>(keys.begin(), keys.end());
    mSetSinceLoad.clear();
    mLoading = true;
    mLoadBound.start();
    for (const QString &key : keys) {
        SecretStore::instance().read(mAppName, key, this, [this, key](SecretStore::ReadStatus status, const QString &value) {
            tokenRead(key, status == SecretStore::ReadStatus::Found, value);
        });
    }
}

void Prefs::tokenRead(const QString &key, bool found, const QString &value)
{
    mUnansweredReads.remove(key);
    if (!mSetSinceLoad.contains(key)) {
        if (mFileTokens.contains(key))
            Set(key, mFileTokens.value(key)); // the file's token wins and moves to the storage
        else if (found)
            mTokens.insert(key, value);
    }
    if (mLoading && mUnansweredReads.isEmpty())
        finishLoad();
}

void Prefs::finishLoad()
{
    mLoading = false;
    mLoadBound.stop();
    // The storage did not answer for these in time: the file's tokens go to it now.
    const QHash<QString, QVariant> fileTokens = std::exchange(mFileTokens, {});
    for (auto it = fileTokens.begin(); it != fileTokens.end(); ++it)
        Set(it.key(), it.value());
    if (mFileHeldTokens)
        saveSoon(); // take the tokens out of the file soon, not only at quit
    emit loaded();
}

Prefs::ReadResult Prefs::readFile(const QString &path, QByteArray *data)
{
    // Looked at before it is opened: a FIFO would block in open(), a device
    // such as /dev/zero never ends.
    const QFileInfo info(path);
    if (!info.exists())
        return ReadResult::Missing;
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return ReadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    // Read in pieces up to the bound, in case it grows while it is read.
    data->clear();
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return ReadResult::Unreadable;
        if (n == 0)
            return ReadResult::Read;
        data->append(buffer, n);
        if (data->size() > kMaxFileBytes)
            return ReadResult::Unreadable;
    }
}

void Prefs::keepBadFile()
{
    // The entry itself is moved aside, whatever it is: nothing is opened or
    // copied, so a FIFO or a device costs nothing, and the move never
    // replaces an earlier bad file.
    mFoundBadFile = true;
    for (int n = 0; n < kMaxBadFiles; ++n) {
        const QString candidate =
            mPreferencesFile + QStringLiteral(".bad") + (n == 0 ? QString() : QStringLiteral(".%1").arg(n));
        const QFileInfo taken(candidate);
        if (taken.exists() || taken.isSymLink())
            continue;
        if (QDir().rename(mPreferencesFile, candidate)) {
            mKeptBadFile = candidate;
            SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The preferences file could not be read; it was kept as %1").arg(candidate));
            return;
        }
        break;
    }
    // Not kept: the store never writes over it.
    mSaveRefused = true;
    SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The preferences file %1 could not be read and could not be kept aside; "
                                          "the preferences of this run are not saved")
                               .arg(mPreferencesFile));
}

bool Prefs::Save()
{
    if (mPreferencesFile.isEmpty() || mSaveRefused)
        return false;
    mSaveTimer.stop();
    const QByteArray json = QJsonDocument(mPreferences).toJson(QJsonDocument::Compact);
    // A file that Load would refuse as too large is never written: it would
    // be moved aside at the next start and every setting lost with it. The
    // stored file stays as it was, and the failed save is reported as any.
    if (json.size() > kMaxFileBytes) {
        SystemLog::write(SystemLog::Level::Error,
                         QStringLiteral("The preferences take %1 bytes, more than the %2 a preferences file may hold; "
                                        "%3 was left as it was")
                             .arg(json.size())
                             .arg(kMaxFileBytes)
                             .arg(mPreferencesFile));
        return false;
    }
    QSaveFile file(mPreferencesFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A small file stays in QSaveFile's buffer until commit(), which does not
    // notice when writing it out fails (a full disk) and would put an empty
    // or cut-off file in place of the old one: write it out first.
    if (file.write(json) != json.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace ModernPreferences
