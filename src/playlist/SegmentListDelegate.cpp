/*
 * Paints the playlist rows: even rows get a light stripe, and the Display column gets a
 * translucent strip at its left edge. Over the styled cell, that column also shows the kind icon
 * and the one-based row number. SegmentList::paintEvent reuses paintStripes for the empty rows
 * below the last one.
 */
#include "SegmentListDelegate.h"

#include <QPainter>

#include "SegmentList.h"
#include "playback/SegmentSource.h"
#include "base/Images.h"

namespace {
const QColor kStripeColour(239, 242, 242);
const QColor kStripColour(30, 59, 72, 10);
} // namespace

SegmentListDelegate::SegmentListDelegate(SegmentList *list) : QStyledItemDelegate(list), mList(list) {}

void SegmentListDelegate::paintStripes(QPainter *painter, const QRect &rect, int row, int iconColumnLeft)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (row % 2 == 0)
        painter->fillRect(rect, kStripeColour);
    // QRect::right() is left + width - 1, hence the + 1: a rect at 0 with width 96 covers 0 to 95,
    // and -1 never matches.
    if (iconColumnLeft >= rect.left() && iconColumnLeft < rect.right() + 1)
        painter->fillRect(QRect(iconColumnLeft, rect.top(), kStripWidth, rect.height()), kStripColour);
    painter->restore();
}

// The kind text is matched against each SegmentKind's text; any other text gives a null pixmap, so
// no icon is drawn.
QPixmap SegmentListDelegate::kindIcon(const QString &kind)
{
    // The text itself is compared, not its value: "1.0" shows no icon.
    if (kind == kindText(SegmentKind::YouTube))
        return Images::listYouTubeSmall();
    if (kind == kindText(SegmentKind::Education))
        return Images::listEduSmall();
    if (kind == kindText(SegmentKind::OwnFile))
        return Images::listFileSmall();
    if (kind == kindText(SegmentKind::Service))
        return Images::listMarketingSmall();
    return QPixmap();
}

void SegmentListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const int column = index.column();
    // Background first; the list's own selection highlight and text follow.
    paintStripes(painter, option.rect, row, column == SegmentColumn::Display ? option.rect.left() : -1);
    QStyledItemDelegate::paint(painter, option, index);

    // The row check skips indices beyond the list's count, which have no cell to read.
    if (column != SegmentColumn::Display || row >= mList->ListCount())
        return;
    painter->save();
    painter->setClipRect(option.rect);
    const QPixmap icon = kindIcon(mList->Cell(row, SegmentColumn::Kind));
    if (!icon.isNull())
        painter->drawPixmap(option.rect.topLeft() + QPoint(kIconLeft, 0), icon);
    QFont font = option.font;
    font.setPointSizeF(kNumberPointSize);
    painter->setFont(font);
    // Only the first selected row's number is half-white; the rest are half-black.
    const bool current = row == mList->ListIndex();
    painter->setPen(current ? QColor(255, 255, 255, 127) : QColor(0, 0, 0, 127));
    painter->drawText(option.rect.topLeft() + QPoint(kNumberLeft, kNumberBaseline), QString::number(row + 1));
    painter->restore();
}

QSize SegmentListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row is kRowHeight (48) high, whatever the style would ask.
    size.setHeight(SegmentList::kRowHeight);
    return size;
}
