#include "Autostart_native.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString configHome()
{
    // Only an absolute XDG_CONFIG_HOME counts; otherwise ~/.config.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString autostartFolder() { return configHome() + QStringLiteral("/autostart"); }
QString entryPath() { return autostartFolder() + QStringLiteral("/kestrovatv.desktop"); }

// Far above any launch entry; a bigger file in its place is not one.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

void fail(std::wstring *error, const QString &text)
{
    if (error)
        *error = text.toStdWString();
}

// The path as one quoted argument of an Exec line: the characters that are
// special inside quotes get a backslash, then the string-level escapes of the
// entry format apply (backslash doubled), and "%" is doubled so it is never
// read as a field code.
QString quotedExec(const QString &path)
{
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString escaped;
    for (QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('%'))
            escaped += QStringLiteral("%%");
        else
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

namespace {
// The entry's bytes, when it is a regular file within the bound. Its type is
// looked at before it is opened (opening a FIFO waits for a writer, a device
// such as /dev/zero never ends), then it is opened without waiting and looked
// at once more, in case something else was put in its place in between.
bool readEntry(const QString &path, QByteArray *bytes, QString *why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    if (info.size() > kMaxEntryBytes) {
        *why = QStringLiteral("larger than %1 KB").arg(kMaxEntryBytes / 1024);
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxEntryBytes) {
        ::close(fd);
        *why = QStringLiteral("not a regular file within %1 KB").arg(kMaxEntryBytes / 1024);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return false;
    }
    // Never more than the bound, also of a file that grows while it is read.
    bytes->clear();
    for (;;) {
        const QByteArray piece = file.read(kMaxEntryBytes + 1 - bytes->size());
        if (file.error() != QFileDevice::NoError) {
            *why = file.errorString();
            return false;
        }
        if (piece.isEmpty())
            return true;
        bytes->append(piece);
        if (bytes->size() > kMaxEntryBytes) {
            *why = QStringLiteral("larger than %1 KB").arg(kMaxEntryBytes / 1024);
            return false;
        }
    }
}
} // namespace

bool AutostartNative::read(std::wstring &command, std::wstring *error)
{
    command.clear();
    const QString path = entryPath();
    // A link that leads nowhere counts as no entry, as before.
    if (!QFileInfo::exists(path))
        return true;
    QByteArray bytes;
    QString why;
    if (!readEntry(path, &bytes, &why)) {
        fail(error, QStringLiteral("Could not read %1 (%2)").arg(path, why));
        return false;
    }
    QTextStream in(bytes);
    bool inEntryGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntryGroup && line.startsWith(QLatin1String("Exec"))) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec")) {
                command = line.mid(eq + 1).trimmed().toStdWString();
                return true;
            }
        }
    }
    return true;
}

bool AutostartNative::write(const std::wstring &executablePath, std::wstring *error)
{
    const QString folder = autostartFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        fail(error, QStringLiteral("Could not create the folder %1").arg(folder));
        return false;
    }
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        fail(error, QStringLiteral("Could not write %1 (%2)").arg(file.fileName(), file.errorString()));
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=KestrovaTV\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(quotedExec(QString::fromStdWString(executablePath)));
    const QByteArray bytes = entry.toUtf8();
    // Written out before commit(): QSaveFile's commit() misses a failed write
    // of its buffer (a full disk) and would replace the old entry with an
    // empty one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        fail(error, QStringLiteral("Could not write %1 (%2)").arg(file.fileName(), file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        fail(error, QStringLiteral("Could not write %1 (%2)").arg(file.fileName(), file.errorString()));
        return false;
    }
    return true;
}

bool AutostartNative::remove(std::wstring *error)
{
    QFile file(entryPath());
    QFileInfo info(file.fileName());
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!file.remove()) {
        fail(error, QStringLiteral("Could not delete %1 (%2)").arg(file.fileName(), file.errorString()));
        return false;
    }
    return true;
}

std::wstring AutostartNative::location() { return entryPath().toStdWString(); }
