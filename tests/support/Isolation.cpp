/*
 * Redirects where this test process and the program it starts keep their files.
 * isolateTestProcess() points its own XDG folders and TMPDIR into one temporary root, and
 * programEnvironment() builds a child environment whose folders sit under a given root. The
 * preferences helpers read and write the child's preferences file under that same root, so a test
 * can prepare a root, start the program with programEnvironment(root) and inspect its preferences
 * afterwards.
 */
#include "Isolation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
// Owned here and deleted at exit, which removes the whole tree; later calls reuse the same root.
QTemporaryDir *gRoot = nullptr;

void setDir(const char *name, const QString &path)
{
    QDir().mkpath(path);
    // qputenv changes this process's environment, which processes it starts later inherit.
    qputenv(name, QFile::encodeName(path));
}
} // namespace

QString isolateTestProcess()
{
    if (!gRoot) {
        gRoot = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/ktv-test-XXXXXX"));
        // Runs only at normal exit; a crash leaves the folder behind.
        std::atexit([] {
            delete gRoot;
            gRoot = nullptr;
        });
    }
    QString root = gRoot->path();
    setDir("XDG_DATA_HOME", root + QStringLiteral("/data"));
    setDir("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    setDir("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
    setDir("TMPDIR", root + QStringLiteral("/tmp"));
    setDir("XDG_RUNTIME_DIR", root + QStringLiteral("/run"));
    // The runtime folder is made owner-only (0700), as XDG_RUNTIME_DIR requires; mkpath alone
    // would give it the default mode.
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return root;
}

QProcessEnvironment programEnvironment(const QString &root)
{
    // Starts from this process's environment, so anything set by isolateTestProcess() is inherited
    // unless it is overridden below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char *name, const QString &sub) {
        QString path = root + sub;
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(name), path);
    };
    set("HOME", QStringLiteral("/home"));
    set("XDG_DATA_HOME", QStringLiteral("/home/.local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral("/home/.config"));
    set("XDG_CACHE_HOME", QStringLiteral("/home/.cache"));
    set("TMPDIR", QStringLiteral("/tmp"));
    set("XDG_RUNTIME_DIR", QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the path is set here; the file itself is not created.
    env.insert(QStringLiteral("KESTROVATV_DIALOG_LOG"), root + QStringLiteral("/dialogs.log"));
    // Until a test points them at its stand-in service, every host is a
    // closed port on this machine: nothing leaves loopback, not even a lookup.
    for (const char *name : {"KESTROVATV_SERVICE_HOST", "KESTROVATV_ASSET_HOST", "KESTROVATV_MAKER_WEB_HOST",
                             "KESTROVATV_VIDEO_HOST", "KESTROVATV_VIDEO_DOMAIN", "KESTROVATV_VIDEO_SHORT_HOST"})
        env.insert(QString::fromLatin1(name), QStringLiteral("localhost:9"));
    // Page links get an https address on the same closed loopback port.
    for (const char *name : {"KESTROVATV_SUPPORT_URL", "KESTROVATV_FACEBOOK_URL", "KESTROVATV_TWITTER_URL",
                             "KESTROVATV_INSTAGRAM_URL"})
        env.insert(QString::fromLatin1(name), QStringLiteral("https://localhost:9/page"));
    return env;
}

QString programPrefsFile(const QString &root)
{
    return root + QStringLiteral("/home/.local/share/KestrovaTV/KestrovaTV.prefs");
}

QJsonObject readProgramPrefs(const QString &root)
{
    QFile f(programPrefsFile(root));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Invalid JSON, or a top level that is not an object, also gives an empty object.
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool writeProgramPrefs(const QString &root, const QJsonObject &prefs)
{
    const QString path = programPrefsFile(root);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Opening write-only truncates any earlier file; the && chain stops at the first step that
    // fails.
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(prefs).toJson()) >= 0 && f.flush();
}
