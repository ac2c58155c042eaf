/*
 * Paints the preview: black, the TV screen image inset 20 points per side, and the red dot near
 * the bottom.
 */
#include "PreviewCanvas.h"

#include <QPainter>
#include <cmath>

#include "base/Images.h"

void PreviewCanvas::paintContent(QPainter &painter)
{
    const int w = width();
    const int h = height();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, w, h), Qt::black);
    const QPixmap frame = Images::TVScreen();
    if (!frame.isNull())
        painter.drawPixmap(QRect(20, 20, w - 40, h - 40), frame, frame.rect());
    const QPixmap dot = Images::reddot();
    // The dot's left edge is 29 left of centre, truncated: width 300 gives x 121.
    if (!dot.isNull())
        painter.drawPixmap(QPoint(int(std::trunc(w / 2.0 - 29)), h - 25), dot);
}
