#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class SegmentList;

// Paints the rows of the playlist: stripes on the even rows, a shaded strip
// at the left of the icon column, and in that column the kind's icon and the
// row number. The title column is drawn as the list draws any text.
class SegmentListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kStripWidth = 24;
    static constexpr int kIconLeft = 24;
    static constexpr int kNumberLeft = 2;
    static constexpr int kNumberBaseline = 30;
    static constexpr qreal kNumberPointSize = 7.0;

    explicit SegmentListDelegate(SegmentList *list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The background of a cell (or, for rows below the last, of a whole
    // row): even rows filled, and the strip at iconColumnLeft.
    static void paintStripes(QPainter *painter, const QRect &rect, int row, int iconColumnLeft);
    // The icon of a kind cell text: only "0" to "3" exactly have one.
    static QPixmap kindIcon(const QString &kind);

private:
    SegmentList *mList;
};
