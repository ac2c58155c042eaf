#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The playlist as one text, the form shared by the "playlist" preference,
// playlist files and handed-over documents: one row per line, the cells of
// a row separated by a tab. Reading accepts CR LF, LF and CR line ends; a
// control character inside a cell (a tab, a line break, NUL and the other
// C0 controls, DEL, the C1 controls) is written as a space, so what is
// written always reads back as the same rows.
namespace PlaylistText {

constexpr int kCells = 5;

// Whether the character is a control character: C0 (U+0000 to U+001F), DEL
// or C1 (U+0080 to U+009F).
inline bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

QString fromRows(const QVector<QStringList> &rows);
// Every non-empty line becomes a row of exactly five cells (missing cells
// are empty, surplus ones dropped).
QVector<QStringList> toRows(const QString &text);

// The largest playlist file read: far above any real playlist (10,000 rows
// take about 1 MB).
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

enum class ReadResult { Ok, Missing, Error };
// Reads a playlist file as UTF-8 (a byte-order mark is skipped). Missing:
// there is no such file; Error: it exists but cannot be opened or read, or
// it is no playlist text: not a regular file (a folder, a FIFO, a device),
// larger than kMaxFileBytes, or holding a NUL byte.
ReadResult readFile(const QString &path, QString *text);
// Writes the text as UTF-8 without byte-order mark, followed by one line
// end; the file is replaced only once it is written whole.
bool writeFile(const QString &path, const QString &text, QString *errorText = nullptr);

} // namespace PlaylistText
