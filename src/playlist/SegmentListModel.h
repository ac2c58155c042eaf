#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// Rows of five text cells: kind, source, icon, title, volume. Nothing else
// is attached to a row.
class SegmentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    enum Column { KindColumn = 0, SourceColumn = 1, IconColumn = 2, TitleColumn = 3, VolumeColumn = 4 };
    using QAbstractTableModel::QAbstractTableModel;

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
    static QStringList fiveCells(const QStringList &cells);
    QVector<QStringList> mRows;
};
