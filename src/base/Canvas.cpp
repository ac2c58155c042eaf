/*
 * Paints in layers, each over the last: the backdrop at the origin, then paintContent, then any
 * Paint listeners. A mouse press becomes MouseDown and is accepted.
 */
#include "Canvas.h"

#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Canvas::setBackdrop(const QPixmap &picture)
{
    mBackdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!mBackdrop.isNull())
        painter.drawPixmap(QPoint(0, 0), mBackdrop);
    paintContent(painter);
    emit Paint(painter);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    emit MouseDown(event->position().toPoint(), event->modifiers());
    // Accepting stops the press from reaching the parent widget.
    event->accept();
}
