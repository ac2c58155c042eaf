#pragma once

#include <QStringList>
#include <QTableView>

class SegmentListModel;

// The playlist control of the main window: rows of five text cells (kind,
// source, icon, title, volume). Every other part of the program uses only
// the operations below.
class SegmentList : public QTableView
{
    Q_OBJECT
public:
    explicit SegmentList(QWidget *parent = nullptr);

    int ListCount() const;
    int LastRowIndex() const;
    QString Cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    void AddRow(const QStringList &cells);
    int LastAddedRowIndex() const;
    // The first selected row, -1 when none.
    int ListIndex() const;
    // Selects exactly that row (-1: none); raises the selection change.
    void setListIndex(int row);
    void RemoveRow(int row);
    void RemoveAllRows();
    int SelCount() const;
    // The whole playlist text, and replacing the list from one.
    QString text() const;
    void setText(const QString &text);

    SegmentListModel *segmentModel() const { return mModel; }

signals:
    // The selection changed (by the user or the program).
    void Change();

private:
    SegmentListModel *mModel = nullptr;
    int mLastAdded = -1;
};
