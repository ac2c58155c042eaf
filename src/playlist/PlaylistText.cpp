#include "PlaylistText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace PlaylistText {

namespace {
bool isSeparator(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

void appendCell(QString &text, const QString &cell)
{
    if (std::none_of(cell.cbegin(), cell.cend(), isSeparator)) {
        text += cell;
        return;
    }
    for (QChar c : cell)
        text += isSeparator(c) ? QLatin1Char(' ') : c;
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

ReadResult readFile(const QString &path, QString *text)
{
    if (!QFileInfo::exists(path))
        return ReadResult::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Error;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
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
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace PlaylistText
