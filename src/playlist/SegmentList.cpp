#include "SegmentList.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "PlaylistText.h"
#include "SegmentListDelegate.h"
#include "SegmentListModel.h"

namespace {
const QString kRowsFormat = QStringLiteral("application/x-kestrovatv-segment-rows");
}

SegmentList::SegmentList(QWidget *parent) : QTableView(parent), mModel(new SegmentListModel(this))
{
    setModel(mModel);
    setItemDelegate(new SegmentListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    // Columns "0,0,96,*,0": kind, source and volume are never seen.
    setColumnHidden(SegmentListModel::KindColumn, true);
    setColumnHidden(SegmentListModel::SourceColumn, true);
    setColumnHidden(SegmentListModel::VolumeColumn, true);
    setColumnWidth(SegmentListModel::IconColumn, kIconColumnWidth);
    // Column 3 takes what column 2 leaves.
    horizontalHeader()->setSectionResizeMode(SegmentListModel::TitleColumn, QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTabKeyNavigation(false);

    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    mEdgeScrollTimer = new QTimer(this);
    mEdgeScrollTimer->setInterval(kEdgeScrollInterval);
    connect(mEdgeScrollTimer, &QTimer::timeout, this, &SegmentList::edgeScroll);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The white row number belongs to the first selected row, which can
        // change on rows whose own selection did not: all rows repaint.
        viewport()->update();
        if (!mHoldChange)
            emit Change();
    });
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
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        if (range.isValid() && (first < 0 || range.top() < first))
            first = range.top();
    }
    return first;
}

void SegmentList::setListIndex(int row)
{
    if (row < 0 || row >= ListCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = mModel->index(row, SegmentListModel::TitleColumn);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void SegmentList::RemoveRow(int row)
{
    if (row < 0 || row >= ListCount())
        return;
    // The selection change is raised once the row is gone, so its handler
    // never sees the row that is being removed.
    const bool wasSelected = selectionModel()->isRowSelected(row, {});
    mHoldChange = true;
    mModel->removeRowAt(row);
    mHoldChange = false;
    if (wasSelected)
        emit Change();
}

void SegmentList::RemoveAllRows()
{
    const bool hadSelection = selectionModel()->hasSelection();
    mHoldChange = true;
    mModel->clear();
    mHoldChange = false;
    mLastAdded = -1;
    if (hadSelection)
        emit Change();
}

void SegmentList::RemoveSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    mHoldChange = true;
    mModel->removeRowsAt(rows);
    mHoldChange = false;
    emit Change();
}

int SegmentList::SelCount() const { return int(selectionModel()->selectedRows().size()); }

QString SegmentList::text() const { return PlaylistText::fromRows(mModel->rows()); }

void SegmentList::setText(const QString &text) { mModel->appendRows(PlaylistText::toRows(text)); }

void SegmentList::setReorderAllowed(bool allowed) { setDragEnabled(allowed); }

void SegmentList::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    emit GotFocus();
}

void SegmentList::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    emit LostFocus();
}

QMimeData *SegmentList::rowsMimeData(const QList<int> &rows) const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << quint64(quintptr(this)) << rows;
    auto *data = new QMimeData;
    data->setData(kRowsFormat, payload);
    return data;
}

bool SegmentList::isOwnRows(const QMimeData *data) const
{
    if (!data || !data->hasFormat(kRowsFormat))
        return false;
    QDataStream in(data->data(kRowsFormat));
    quint64 owner = 0;
    in >> owner;
    return owner == quint64(quintptr(this));
}

int SegmentList::dropRowAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos.y());
    if (row < 0)
        return ListCount();
    const int top = rowViewportPosition(row);
    return viewportPos.y() - top >= rowHeight(row) / 2 ? row + 1 : row;
}

void SegmentList::startDrag(Qt::DropActions)
{
    // Rows move only inside this list: the drag carries a private format
    // that no other program or control takes.
    if (!dragEnabled())
        return;
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(rowsMimeData(rows));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

namespace {
// Files from outside are only referred to, never taken: the drop is a copy,
// so the program they come from does not remove them.
void acceptDrag(QDropEvent *event, bool ownRows)
{
    if (ownRows) {
        event->acceptProposedAction();
    } else if (event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
} // namespace

void SegmentList::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void SegmentList::dragMoveEvent(QDragMoveEvent *event)
{
    if (isOwnRows(event->mimeData()) && dragEnabled())
        acceptDrag(event, true);
    else if (event->mimeData()->hasUrls())
        acceptDrag(event, false);
    else
        event->ignore();
    // The view's own handler is not called (it would draw a drop indicator),
    // and its scrolling follows the content under a drag that stands still:
    // the list scrolls itself while a drag is held near its top or bottom,
    // so a row can be carried past the rows on the screen.
    mDragPos = event->position().toPoint();
    if (edgeScrollDirection() != 0 && !mEdgeScrollTimer->isActive()) {
        mEdgeScrollStep = 0;
        mEdgeScrollTimer->start();
    }
}

void SegmentList::dragLeaveEvent(QDragLeaveEvent *event)
{
    mEdgeScrollTimer->stop();
    QTableView::dragLeaveEvent(event);
}

int SegmentList::edgeScrollDirection() const
{
    const QRect area = viewport()->rect();
    const int margin = autoScrollMargin();
    if (mDragPos.y() - area.top() < margin)
        return -1;
    if (area.bottom() - mDragPos.y() < margin)
        return 1;
    return 0;
}

void SegmentList::edgeScroll()
{
    QScrollBar *bar = verticalScrollBar();
    const int before = bar->value();
    // Faster the longer the drag is held, up to a row a step.
    mEdgeScrollStep = qMin(mEdgeScrollStep + 2, kRowHeight);
    bar->setValue(before + edgeScrollDirection() * mEdgeScrollStep);
    if (bar->value() == before)
        mEdgeScrollTimer->stop();
}

void SegmentList::dropEvent(QDropEvent *event)
{
    mEdgeScrollTimer->stop();
    const QMimeData *data = event->mimeData();
    if (isOwnRows(data)) {
        if (!dragEnabled()) {
            event->ignore();
            return;
        }
        QDataStream in(data->data(kRowsFormat));
        quint64 owner = 0;
        QList<int> rows;
        in >> owner >> rows;
        mModel->moveRowsBefore(rows, dropRowAt(event->position().toPoint()));
        // Nothing is removed at the source: the move is done here.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    acceptDrag(event, false);
    if (!event->isAccepted())
        return;
    emit DropObject(data);
}

void SegmentList::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The list paints empty rows below the last segment too, striped by
    // their index like the rows above them.
    const int rows = ListCount();
    const int firstEmptyTop = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    const int height = viewport()->height();
    if (firstEmptyTop >= height)
        return;
    QPainter painter(viewport());
    const int iconLeft = columnViewportPosition(SegmentListModel::IconColumn);
    for (int row = rows, top = firstEmptyTop; top < height; ++row, top += kRowHeight) {
        const QRect rect(0, top, viewport()->width(), kRowHeight);
        SegmentListDelegate::paintStripes(&painter, rect, row, iconLeft);
    }
}

