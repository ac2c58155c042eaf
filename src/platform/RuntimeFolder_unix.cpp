/*
 * Picks this user's private runtime folder on Unix. path() tries XDG_RUNTIME_DIR first and falls
 * back to a fixed folder under the cache location, and a candidate is returned only after it
 * passes isPrivate(). Nothing is cached, so every call repeats the checks and may create the
 * fallback folder.
 */
#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "SystemLog.h"

bool RuntimeFolder::isPrivate(const QString &path, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    struct stat st {};
    // lstat rather than stat, so a symbolic link is judged as itself and fails the folder test
    // instead of passing for its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("it belongs to user %1, not to user %2").arg(st.st_uid).arg(::getuid()));
    // Only the permission bits count. For example, mode 0750 fails and is reported as "0750",
    // padded to four octal digits.
    if ((st.st_mode & 0777) != 0700)
        return fail(QStringLiteral("its mode is %1, not 0700").arg(QString::number(st.st_mode & 0777, 8).rightJustified(4, QLatin1Char('0'))));
    return true;
}

QString RuntimeFolder::fallback()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    return cache + QStringLiteral("/KestrovaTV/runtime");
}

QString RuntimeFolder::path(QString *problem)
{
    QString why;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        // A relative value is refused without calling isPrivate, which leaves why empty; the
        // warning below uses that to pick its reason.
        if (QDir::isAbsolutePath(xdg) && isPrivate(xdg, &why))
            return QDir::cleanPath(xdg);
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("XDG_RUNTIME_DIR %1 is not used: %2")
                                   .arg(xdg, why.isEmpty() ? QStringLiteral("not an absolute path") : why));
    }

    const QString own = fallback();
    auto fail = [&](const QString &text) {
        if (problem)
            *problem = QStringLiteral("the folder %1 for its instance lock cannot be used: %2")
                           .arg(QDir::toNativeSeparators(own), text);
        return QString();
    };
    if (own.isEmpty())
        return fail(QStringLiteral("there is no cache folder"));
    // Parent folders are made with default permissions. Only the last folder is created by mkdir
    // with 0700, and an existing one (EEXIST) is accepted but must still pass isPrivate below.
    QDir().mkpath(QFileInfo(own).path());
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!isPrivate(own, &why))
        return fail(why);
    return own;
}
