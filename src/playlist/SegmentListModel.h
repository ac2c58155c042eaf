#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// Rows of five text cells: kind, source, icon, title, volume. Nothing else
// is attached to a row. Every cell passes through cleanCell on its way in:
// the text of pickers, service answers, playlist files and dropped files
// alike.
class SegmentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    enum Column { KindColumn = 0, SourceColumn = 1, IconColumn = 2, TitleColumn = 3, VolumeColumn = 4 };
    using QAbstractTableModel::QAbstractTableModel;

    // The longest cell of each column, in UTF-16 code units. A title is a
    // file name (at most 255 units on the common file systems), a catalogue
    // name or a video title (a hundred characters or so): 1,000 shows any
    // of them whole. A source is a service video's slug, a YouTube id or,
    // for an own file, the file's address percent-encoded: a Windows long
    // path of 32,767 units, each written as at most 9 characters (three
    // UTF-8 bytes as %XX), after "file:///" is 294,911 characters (a Linux
    // path of 4,096 bytes at most 12,295), so the bound is 300,000. The
    // kind and the volume are short numbers, the icon cell is empty.
    static constexpr int kMaxTitleLength = 1000;
    static constexpr int kMaxSourceLength = 300000;
    static constexpr int kMaxIconLength = 1000;
    static constexpr int kMaxNumberLength = 64; // kind and volume
    static int maxLength(int column);
    // The cell as a row keeps it: cut at the column's bound (never between
    // the two halves of a character), and every control character (C0, DEL,
    // C1: NUL, tab, line breaks, escape ...) turned into a space, so that a
    // row always reads back from the playlist text it is written to. In a
    // title the line and paragraph separators become spaces too: it is
    // shown on one line.
    static QString cleanCell(int column, const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    int appendRow(const QStringList &cells);
    // Adds the rows after the last row.
    void appendRows(const QVector<QStringList> &rows);
    void removeRowAt(int row);
    // Removes the given rows (any order, duplicates ignored).
    void removeRowsAt(QList<int> rows);
    void clear();
    const QVector<QStringList> &rows() const { return mRows; }
    void setRows(const QVector<QStringList> &rows);
    // Moves the given rows, in their order, so that they stand before the
    // row that is now at `before` (rowCount(): to the end). Selections and
    // other persistent indexes follow their rows.
    void moveRowsBefore(QList<int> rows, int before);

private:
    // The first five cells, cleaned; missing ones empty.
    static QStringList fiveCells(const QStringList &cells);
    QVector<QStringList> mRows;
};
