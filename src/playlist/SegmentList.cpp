#include "SegmentList.h"

#include <QItemSelectionModel>

#include "SegmentListModel.h"

SegmentList::SegmentList(QWidget *parent) : QTableView(parent), mModel(new SegmentListModel(this))
{
    setModel(mModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit Change(); });
}

int SegmentList::ListCount() const { return mModel->rowCount(); }
int SegmentList::LastRowIndex() const { return mModel->rowCount() - 1; }
QString SegmentList::Cell(int row, int column) const { return mModel->cell(row, column); }
void SegmentList::setCell(int row, int column, const QString &text) { mModel->setCell(row, column, text); }

void SegmentList::AddRow(const QStringList &cells) { mLastAdded = mModel->appendRow(cells); }
int SegmentList::LastAddedRowIndex() const { return mLastAdded; }

int SegmentList::ListIndex() const
{
    int first = -1;
    for (const QModelIndex &i : selectionModel()->selectedRows()) {
        if (first < 0 || i.row() < first)
            first = i.row();
    }
    return first;
}

void SegmentList::setListIndex(int row)
{
    if (row < 0 || row >= ListCount()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(mModel->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SegmentList::RemoveRow(int row) { mModel->removeRowAt(row); }
void SegmentList::RemoveAllRows() { mModel->clear(); }
int SegmentList::SelCount() const { return selectionModel()->selectedRows().size(); }

QString SegmentList::text() const
{
    QStringList lines;
    for (const QStringList &row : mModel->rows()) {
        QStringList cells;
        for (QString c : row)
            cells << c.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void SegmentList::setText(const QString &text)
{
    QVector<QStringList> rows;
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : normalised.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        while (cells.size() < SegmentListModel::kColumns)
            cells << QString();
        rows << cells.mid(0, SegmentListModel::kColumns);
    }
    mModel->setRows(rows);
}
