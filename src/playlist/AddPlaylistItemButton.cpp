/*
 * Draws one sidebar add button and turns pointer and show events into its two signals. Hover is
 * tracked from enter and leave events and repainted at once. The first show raises Open so the
 * owner can set the picture. A left press raises MouseDown with the press position in the button's
 * own coordinates.
 */
#include "AddPlaylistItemButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

AddPlaylistItemButton::AddPlaylistItemButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

// An alpha of 50 out of 255 covers a little under a fifth, so the picture stays visible through
// the tint.
QColor AddPlaylistItemButton::hoverTint() { return QColor(166, 153, 193, 50); }

void AddPlaylistItemButton::setIcon(const QPixmap &icon)
{
    Icon = icon;
    update();
}

void AddPlaylistItemButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (Hover)
        painter.fillRect(QRect(0, 0, width(), height()), hoverTint());
    if (!Icon.isNull())
        painter.drawPixmap(QPoint(0, 0), Icon);
}

void AddPlaylistItemButton::setHover(bool hover)
{
    // A repeated enter or leave that changes nothing costs no repaint; repaint() draws at once
    // instead of queueing as update() would.
    if (Hover == hover)
        return;
    Hover = hover;
    repaint();
}

void AddPlaylistItemButton::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void AddPlaylistItemButton::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void AddPlaylistItemButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // mOpened lets Open fire for the first show only; hiding and showing the button again raises
    // nothing.
    if (!mOpened) {
        mOpened = true;
        emit Open();
    }
}

void AddPlaylistItemButton::hideEvent(QHideEvent *event)
{
    // Cleared directly, with no repaint, because a hidden button draws nothing; the next show
    // paints it untinted even if no leave event arrived.
    Hover = false;
    QWidget::hideEvent(event);
}

void AddPlaylistItemButton::mousePressEvent(QMouseEvent *event)
{
    // Right and middle presses go to QWidget, which ignores them so they pass on to the parent.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    emit MouseDown(event->position().toPoint());
}
