#pragma once

#include <QStringList>
#include <QTableView>

#include "playback/SegmentSource.h"

class QMimeData;
class SegmentListModel;

// The playlist control of the main window: rows of five text cells (kind,
// source, icon, title, volume), 48 pixels high, no header, several rows
// selectable. Every other part of the program uses only the operations
// below.
class SegmentList : public QTableView, public SegmentSource
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kIconColumnWidth = 96;

    explicit SegmentList(QWidget *parent = nullptr);

    int ListCount() const override;
    int LastRowIndex() const override;
    QString Cell(int row, int column) const override;
    void setCell(int row, int column, const QString &text);
    void AddRow(const QStringList &cells);
    int LastAddedRowIndex() const;
    // The first selected row, -1 when none.
    int ListIndex() const;
    // Selects exactly that row (-1 or a row that does not exist: none);
    // raises the selection change.
    void setListIndex(int row);
    void RemoveRow(int row);
    void RemoveAllRows();
    // Removes every selected row; the selection change follows once.
    void RemoveSelectedRows();
    int SelCount() const;
    // The whole playlist text. The setter adds the rows of the text after
    // the rows already in the list (an empty list takes them as they are).
    QString text() const;
    void setText(const QString &text);

    SegmentListModel *segmentModel() const { return mModel; }

    // Reordering rows by dragging them (on when the list is created).
    void setReorderAllowed(bool allowed);
    bool reorderAllowed() const { return dragEnabled(); }

    // The drag data of rows of this list (what a drag of them carries).
    QMimeData *rowsMimeData(const QList<int> &rows) const;
    // The row before which a drop at a point of the viewport inserts.
    int dropRowAt(const QPoint &viewportPos) const;

signals:
    // The selection changed (by the user or the program).
    void Change();
    void GotFocus();
    // Something from outside the list was dropped on it.
    void DropObject(const QMimeData *data);
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isOwnRows(const QMimeData *data) const;
    // -1 while the held drag is near the top edge, 1 near the bottom, else 0.
    int edgeScrollDirection() const;
    void edgeScroll();

    static constexpr int kEdgeScrollInterval = 50;

    SegmentListModel *mModel = nullptr;
    class QTimer *mEdgeScrollTimer = nullptr;
    QPoint mDragPos;
    int mEdgeScrollStep = 0;
    int mLastAdded = -1;
    bool mHoldChange = false;
};
