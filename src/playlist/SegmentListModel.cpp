/*
 * Keeps the playlist as a vector of rows, each a list of exactly five strings, and shows it to
 * views as a flat table. Every write goes through cleanCell: setCell for one cell, fiveCells for
 * whole rows. So a stored cell is always cut to its column's bound and has no control characters.
 * Each insert, removal, reset and move is wrapped in the matching begin/end or layout signals, so
 * attached views stay in step. moveRowsBefore also remaps the persistent indexes itself.
 */
#include "SegmentListModel.h"

#include <algorithm>

#include "PlaylistText.h"

// A table has no children: under a valid parent there are no rows and no columns.
int SegmentListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(mRows.size()); }
int SegmentListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SegmentListModel::data(const QModelIndex &index, int role) const
{
    // The display and edit roles both give the stored cell; any other role gives an empty
    // QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool SegmentListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // setCell silently ignores out-of-range cells and unchanged text, yet any valid index with the
    // edit role reports success.
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags SegmentListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Draggable so the view starts a drag from a row; where rows may go is
    // the view's (it moves them itself, within the list only).
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QString SegmentListModel::cell(int row, int column) const
{
    // Out of range gives an empty string rather than asserting, so callers may probe any row or
    // column.
    if (row < 0 || row >= mRows.size() || column < 0 || column >= kColumns)
        return {};
    return mRows.at(row).at(column);
}

void SegmentListModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= mRows.size() || column < 0 || column >= kColumns)
        return;
    const QString cleaned = cleanCell(column, text);
    // The comparison is made after cleaning, so a write that differs only in control characters,
    // or only past the bound, emits no dataChanged.
    if (mRows.at(row).at(column) == cleaned)
        return;
    mRows[row][column] = cleaned;
    emit dataChanged(index(row, column), index(row, column));
}

int SegmentListModel::maxLength(int column)
{
    switch (column) {
    case SourceColumn:
        return kMaxSourceLength;
    case IconColumn:
        return kMaxIconLength;
    case TitleColumn:
        return kMaxTitleLength;
    default:
        // Kind, volume and any column number outside the five share the short bound.
        return kMaxNumberLength;
    }
}

QString SegmentListModel::cleanCell(int column, const QString &text)
{
    // Cut first: a huge cell is never scanned or copied whole.
    qsizetype length = qMin<qsizetype>(text.size(), maxLength(column));
    // A cut that would split a surrogate pair backs off one unit, so the character is dropped
    // whole: with bound 1000 and a pair at units 999 and 1000, the cell keeps 999 units.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    // A title is shown on one line: a line or paragraph separator in it is a
    // space too (a source may hold them: a file's name).
    const auto breaks = [column](QChar c) {
        return PlaylistText::isControl(c) ||
               (column == TitleColumn && (c == QChar::LineSeparator || c == QChar::ParagraphSeparator));
    };
    const auto end = text.cbegin() + length;
    // In the common case nothing needs replacing: the text itself, or just its prefix, is returned
    // without a per-character copy.
    if (std::none_of(text.cbegin(), end, breaks))
        return length == text.size() ? text : text.left(length);
    // Only the kept prefix is copied. Each break becomes exactly one space, so the length stays
    // the same.
    QString cleaned = text.left(length);
    for (QChar &c : cleaned) {
        if (breaks(c))
            c = QLatin1Char(' ');
    }
    return cleaned;
}

QStringList SegmentListModel::fiveCells(const QStringList &cells)
{
    QStringList row;
    row.reserve(kColumns);
    for (int column = 0; column < kColumns; ++column)
        row << (column < cells.size() ? cleanCell(column, cells.at(column)) : QString());
    return row;
}

int SegmentListModel::appendRow(const QStringList &cells)
{
    const int row = int(mRows.size());
    beginInsertRows({}, row, row);
    mRows.append(fiveCells(cells));
    endInsertRows();
    return row;
}

void SegmentListModel::appendRows(const QVector<QStringList> &rows)
{
    // An empty batch returns before beginInsertRows, which would otherwise be given a last row
    // below the first.
    if (rows.isEmpty())
        return;
    const int first = int(mRows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    mRows.reserve(mRows.size() + rows.size());
    for (const QStringList &cells : rows)
        mRows.append(fiveCells(cells));
    endInsertRows();
}

void SegmentListModel::removeRowAt(int row)
{
    if (row < 0 || row >= mRows.size())
        return;
    beginRemoveRows({}, row, row);
    mRows.removeAt(row);
    endRemoveRows();
}

void SegmentListModel::removeRowsAt(QList<int> rows)
{
    // Sorted and without duplicates, the list can be walked as runs of consecutive rows.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, one run of adjacent rows at a time.
    int i = int(rows.size()) - 1;
    while (i >= 0) {
        const int last = rows.at(i);
        int first = last;
        while (i > 0 && rows.at(i - 1) == first - 1)
            first = rows.at(--i);
        --i;
        // A run that reaches outside the current rows is skipped whole, not trimmed.
        if (first < 0 || last >= mRows.size())
            continue;
        beginRemoveRows({}, first, last);
        mRows.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void SegmentListModel::clear() { setRows({}); }

void SegmentListModel::setRows(const QVector<QStringList> &rows)
{
    // This is a reset rather than row signals: views drop all their state, including persistent
    // indexes.
    beginResetModel();
    mRows.clear();
    mRows.reserve(rows.size());
    for (const QStringList &cells : rows)
        mRows.append(fiveCells(cells));
    endResetModel();
}

void SegmentListModel::moveRowsBefore(QList<int> rows, int before)
{
    const int count = int(mRows.size());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Out-of-range rows are dropped; if none remain, nothing changes and no signal is sent.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }), rows.end());
    if (rows.isEmpty())
        return;
    // A drop point past the end is clamped to the row count, which means append.
    before = std::clamp(before, 0, count);

    // The new order: the rows that stay before the drop point, the moved
    // rows, then the rest.
    QVector<bool> moving(count, false);
    for (int r : rows)
        moving[r] = true;
    QVector<int> order; // order[newRow] = oldRow
    order.reserve(count);
    // With 5 rows, rows {1, 3} and before 4, the order is 0, 2, then 1, 3, then 4. Rows 1 and 3
    // now stand just before old row 4.
    for (int r = 0; r < before; ++r)
        if (!moving[r])
            order << r;
    for (int r : rows)
        order << r;
    for (int r = before; r < count; ++r)
        if (!moving[r])
            order << r;
    // A drop where the rows already stand, such as row {2} before 2 or before 3, gives the
    // identity order and emits no layout signals.
    bool unchanged = true;
    for (int i = 0; i < count && unchanged; ++i)
        unchanged = order.at(i) == i;
    if (unchanged)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> newRowOf(count);
    QVector<QStringList> moved;
    moved.reserve(count);
    for (int i = 0; i < count; ++i) {
        // newRowOf inverts order, so each persistent index can find its row's new place.
        newRowOf[order.at(i)] = i;
        moved << mRows.at(order.at(i));
    }
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList updated;
    updated.reserve(persistent.size());
    for (const QModelIndex &old : persistent)
        updated << index(newRowOf.at(old.row()), old.column());
    // The rows are replaced between the two layout signals. The persistent indexes are updated
    // before layoutChanged, as the layout protocol requires.
    mRows = moved;
    changePersistentIndexList(persistent, updated);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
