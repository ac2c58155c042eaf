/*
 * Keeps layout items with the edges each is anchored to. On each geometry pass it shifts or
 * stretches every widget item by how much the layout's rectangle changed since the last pass.
 */
#include "AnchorLayout.h"

#include <QWidget>

// startSize must be the parent's size at the time the controls were placed, because the first pass
// measures its change against it.
AnchorLayout::AnchorLayout(QWidget *parent, QSize startSize) : QLayout(parent), mLastSize(startSize)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout()
{
    // Only the layout items are deleted; the widgets they wrap stay with their parent.
    for (const Entry &entry : mEntries)
        delete entry.item;
}

void AnchorLayout::anchor(QWidget *control, Qt::Edges edges)
{
    mEntries.append({new QWidgetItem(control), edges});
}

// Items that Qt adds, rather than anchor(), are anchored left and top, so resizing never moves
// them.
void AnchorLayout::addItem(QLayoutItem *item) { mEntries.append({item, Qt::LeftEdge | Qt::TopEdge}); }

QLayoutItem *AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < mEntries.size() ? mEntries.at(index).item : nullptr;
}

QLayoutItem *AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= mEntries.size())
        return nullptr;
    return mEntries.takeAt(index).item;
}

int AnchorLayout::count() const { return int(mEntries.size()); }

// The parent's size is set by its owner, never by this layout.
QSize AnchorLayout::sizeHint() const { return QSize(); }
QSize AnchorLayout::minimumSize() const { return QSize(0, 0); }

void AnchorLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int dx = rect.width() - mLastSize.width();
    const int dy = rect.height() - mLastSize.height();
    mLastSize = rect.size();
    if (dx == 0 && dy == 0)
        return;
    for (const Entry &entry : std::as_const(mEntries)) {
        QWidget *control = entry.item->widget();
        if (!control)
            continue;
        QRect r = control->geometry();
        // Example, with the parent 40 pixels wider (dx 40): anchored left and right, the width
        // grows by 40; right only, it moves 40 to the right; left only, it stays unchanged.
        if (entry.edges.testFlag(Qt::RightEdge)) {
            if (entry.edges.testFlag(Qt::LeftEdge))
                r.setWidth(r.width() + dx);
            else
                r.moveLeft(r.left() + dx);
        }
        if (entry.edges.testFlag(Qt::BottomEdge)) {
            if (entry.edges.testFlag(Qt::TopEdge))
                r.setHeight(r.height() + dy);
            else
                r.moveTop(r.top() + dy);
        }
        control->setGeometry(r);
    }
    emit laidOut();
}
