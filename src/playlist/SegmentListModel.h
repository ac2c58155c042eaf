#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// Rows of five text cells.
class SegmentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    int appendRow(const QStringList &cells);
    void removeRowAt(int row);
    void clear();
    const QVector<QStringList> &rows() const { return mRows; }
    void setRows(const QVector<QStringList> &rows);

private:
    QVector<QStringList> mRows;
};
