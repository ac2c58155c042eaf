#include "SegmentListModel.h"

int SegmentListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : mRows.size(); }
int SegmentListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SegmentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool SegmentListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

QString SegmentListModel::cell(int row, int column) const
{
    if (row < 0 || row >= mRows.size() || column < 0 || column >= kColumns)
        return {};
    return mRows.at(row).value(column);
}

void SegmentListModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= mRows.size() || column < 0 || column >= kColumns)
        return;
    mRows[row][column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

int SegmentListModel::appendRow(const QStringList &cells)
{
    QStringList row = cells.mid(0, kColumns);
    while (row.size() < kColumns)
        row << QString();
    beginInsertRows({}, mRows.size(), mRows.size());
    mRows.append(row);
    endInsertRows();
    return mRows.size() - 1;
}

void SegmentListModel::removeRowAt(int row)
{
    if (row < 0 || row >= mRows.size())
        return;
    beginRemoveRows({}, row, row);
    mRows.removeAt(row);
    endRemoveRows();
}

void SegmentListModel::clear() { setRows({}); }

void SegmentListModel::setRows(const QVector<QStringList> &rows)
{
    beginResetModel();
    mRows = rows;
    endResetModel();
}
