#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {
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

QString gValues[Settings::KeyCount];
bool gLoaded = false;
} // namespace

QString Settings::fileKey(Key key) { return QString::fromLatin1(kEntries[key].fileKey); }
QString Settings::envName(Key key) { return QString::fromLatin1(kEntries[key].envName); }

bool Settings::load(QString *missing, const QString &confPath)
{
    QString path = confPath;
    if (path.isEmpty()) {
        QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                   : QDir::currentPath();
        path = QDir(dir).filePath(QStringLiteral("kestrovatv.conf"));
    }
    QSettings file(path, QSettings::IniFormat);
    bool complete = true;
    for (int i = 0; i < KeyCount; ++i) {
        QString v = file.value(QString::fromLatin1(kEntries[i].fileKey)).toString().trimmed();
        QByteArray env = qgetenv(kEntries[i].envName);
        if (!env.isEmpty())
            v = QString::fromUtf8(env).trimmed();
        gValues[i] = v;
        if (v.isEmpty() && complete) {
            complete = false;
            if (missing)
                *missing = QStringLiteral("%1 (%2 in %3)")
                               .arg(QString::fromLatin1(kEntries[i].fileKey),
                                    QString::fromLatin1(kEntries[i].envName), path);
        }
    }
    gLoaded = true;
    return complete;
}

QString Settings::value(Key key)
{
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
