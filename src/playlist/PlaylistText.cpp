#include "PlaylistText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PlaylistText {

namespace {
void appendCell(QString &text, const QString &cell)
{
    if (std::none_of(cell.cbegin(), cell.cend(), isControl)) {
        text += cell;
        return;
    }
    for (QChar c : cell)
        text += isControl(c) ? QLatin1Char(' ') : c;
}
} // namespace

QString fromRows(const QVector<QStringList> &rows)
{
    qsizetype size = 0;
    for (const QStringList &row : rows)
        for (const QString &cell : row)
            size += cell.size() + 1;
    QString text;
    text.reserve(size);
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += QLatin1Char('\n');
        const QStringList &row = rows.at(r);
        for (int c = 0; c < kCells; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            if (c < row.size())
                appendCell(text, row.at(c));
        }
    }
    return text;
}

QVector<QStringList> toRows(const QString &text)
{
    QVector<QStringList> rows;
    const int n = text.size();
    int start = 0;
    while (start <= n) {
        int end = start;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        if (end > start) {
            QStringList cells = text.mid(start, end - start).split(QLatin1Char('\t'));
            while (cells.size() < kCells)
                cells << QString();
            if (cells.size() > kCells)
                cells.erase(cells.begin() + kCells, cells.end());
            rows << cells;
        }
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return rows;
}

namespace {
// Opens the file for reading only when it is a regular file within the size
// bound. The type is checked before the file is opened: opening a FIFO waits
// for a writer, and a device such as /dev/zero never ends. Where the system
// has them, the file is opened without waiting and checked once more, so a
// FIFO put in its place in between cannot stall the program either.
bool openRegularFile(const QString &path, QFile *file)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return false;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return false;
    }
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    file->setFileName(path);
    return file->open(QIODevice::ReadOnly);
#endif
}
} // namespace

ReadResult readFile(const QString &path, QString *text)
{
    if (!QFileInfo::exists(path))
        return ReadResult::Missing;
    QFile file;
    if (!openRegularFile(path, &file))
        return ReadResult::Error;
    // Never more than the bound, also for a file that grows while it is read.
    QByteArray bytes;
    char chunk[64 * 1024];
    qint64 got = 0;
    while ((got = file.read(chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, qsizetype(got));
        if (bytes.size() > kMaxFileBytes)
            return ReadResult::Error;
    }
    if (got < 0 || file.error() != QFileDevice::NoError)
        return ReadResult::Error;
    // A playlist is text: a NUL byte says the file is something else.
    if (bytes.contains('\0'))
        return ReadResult::Error;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (text)
        *text = QString::fromUtf8(bytes);
    return ReadResult::Ok;
}

bool writeFile(const QString &path, const QString &text, QString *errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8() + '\n';
    // A small file stays in the buffer until it is flushed, and commit()
    // does not notice when writing that buffer fails (a full disk): the
    // flush is checked first, and a failed file never replaces the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

} // namespace PlaylistText
