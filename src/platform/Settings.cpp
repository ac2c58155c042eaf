/*
 * Loads the deployment settings into a table of values indexed by Settings::Key. readFile() parses
 * the key = value file, and load() lays matching environment variables over it and records the
 * first problem. value() loads on first use. kEntries must hold one file key and one environment
 * name per Key, in the enum's order, because both are looked up by the key's index.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// One setting's two names: its key in the file and the environment variable that overrides it.
struct Entry {
    const char *fileKey;
    const char *envName;
};

const Entry kEntries[Settings::KeyCount] = {
    {"service_host", "KESTROVATV_SERVICE_HOST"},
    {"asset_host", "KESTROVATV_ASSET_HOST"},
    {"maker_web_host", "KESTROVATV_MAKER_WEB_HOST"},
    {"support_url", "KESTROVATV_SUPPORT_URL"},
    {"facebook_url", "KESTROVATV_FACEBOOK_URL"},
    {"twitter_url", "KESTROVATV_TWITTER_URL"},
    {"instagram_url", "KESTROVATV_INSTAGRAM_URL"},
    {"video_host", "KESTROVATV_VIDEO_HOST"},
    {"video_domain", "KESTROVATV_VIDEO_DOMAIN"},
    {"video_short_host", "KESTROVATV_VIDEO_SHORT_HOST"},
    {"client_id", "KESTROVATV_CLIENT_ID"},
    {"client_secret", "KESTROVATV_CLIENT_SECRET"},
};

// Far above any real settings file; a bigger one is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// The values in force, by Key; filled by load() and changed by setForTests().
QString gValues[Settings::KeyCount];
bool gLoaded = false;

// A linear, case-sensitive search over the file keys; -1 for a key that is not a setting.
int keyIndex(const QString &key)
{
    for (int i = 0; i < Settings::KeyCount; ++i) {
        if (key == QLatin1String(kEntries[i].fileKey))
            return i;
    }
    return -1;
}

// Reads the file into values[]. A missing file leaves every value empty (the
// missing settings are named later); anything else that is wrong with it is
// an error. Returns false with the reason in *problem.
bool readFile(const QString &path, QString values[], QString *problem)
{
    QFileInfo info(path);
    if (!info.exists())
        return true;
    auto fail = [&](const QString &why) {
        *problem = QDir::toNativeSeparators(path) + QLatin1Char(' ') + why;
        return false;
    };
    if (!info.isFile())
        return fail(QStringLiteral("is not a regular file"));
    if (info.size() > kMaxFileBytes)
        return fail(QStringLiteral("is larger than %1 KB").arg(kMaxFileBytes / 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    // Reading one byte past the limit catches a file that grew after the size check above.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("is larger than %1 KB").arg(kMaxFileBytes / 1024));
    QStringDecoder decode(QStringDecoder::Utf8); // skips a leading BOM
    QString text = decode(bytes);
    if (decode.hasError())
        return fail(QStringLiteral("is not UTF-8 text"));

    // The line on which each key was first set. 0 means not yet, since lines count from 1.
    int firstLine[Settings::KeyCount] = {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        const QString line = lines.at(n).trimmed(); // also drops the CR of CR LF
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto failAt = [&](const QString &why) {
            *problem = QStringLiteral("%1, line %2: %3").arg(QDir::toNativeSeparators(path)).arg(lineNo).arg(why);
            return false;
        };
        // Only the first "=" splits, so "client_secret = a=b" gives the value "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return failAt(QStringLiteral("there is no \"=\" (a setting is written as key = value)"));
        const QString key = line.left(eq).trimmed();
        const int k = keyIndex(key);
        if (k < 0)
            return failAt(QStringLiteral("\"%1\" is not a setting of KestrovaTV").arg(key));
        if (firstLine[k] > 0)
            return failAt(QStringLiteral("%1 is set a second time (first on line %2)").arg(key).arg(firstLine[k]));
        firstLine[k] = lineNo;
        // When a later line fails, values set by earlier lines stay in values[].
        values[k] = line.mid(eq + 1).trimmed();
    }
    return true;
}
} // namespace

QString Settings::fileKey(Key key) { return QString::fromLatin1(kEntries[key].fileKey); }
QString Settings::envName(Key key) { return QString::fromLatin1(kEntries[key].envName); }

bool Settings::load(QString *problem, const QString &confPath)
{
    QString path = confPath;
    if (path.isEmpty()) {
        QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                   : QDir::currentPath();
        path = QDir(dir).filePath(QStringLiteral("kestrovatv.conf"));
    }
    QString fromFile[KeyCount];
    QString why;
    // A file problem makes complete false from the start, so its reason in why is kept over any
    // missing-setting message.
    bool complete = readFile(path, fromFile, &why);
    for (int i = 0; i < KeyCount; ++i) {
        QString v = fromFile[i];
        QByteArray env = qgetenv(kEntries[i].envName);
        // A non-empty environment variable wins over the file; an unset or empty one leaves the
        // file's value.
        if (!env.isEmpty())
            v = QString::fromUtf8(env).trimmed();
        gValues[i] = v;
        // Only the first missing setting is reported, but the loop still fills every key's value.
        if (v.isEmpty() && complete) {
            complete = false;
            why = QStringLiteral("the setting %1 (%2 in %3) is missing")
                      .arg(QString::fromLatin1(kEntries[i].fileKey), QString::fromLatin1(kEntries[i].envName),
                           QDir::toNativeSeparators(path));
        }
    }
    if (problem)
        *problem = complete ? QString() : why;
    // Set even when loading fails, so value() never retries on its own; an explicit load() still
    // rereads the file.
    gLoaded = true;
    return complete;
}

QString Settings::value(Key key)
{
    // Loads from the default path on first use; the reason for any failure is not kept here.
    if (!gLoaded)
        load();
    if (key < 0 || key >= KeyCount)
        return QString();
    return gValues[key];
}

void Settings::setForTests(Key key, const QString &v)
{
    if (!gLoaded)
        load();
    gValues[key] = v;
}
