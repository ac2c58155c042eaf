/*
 * Draws a twelve-spoke spinner, which a timer advances one step every 80 ms while the widget is
 * shown. Each repaint fades a spoke by how far it lags behind the current step.
 */
#include "ProgressWheel.h"

#include <QPainter>

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    mTimer.setInterval(80);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        mStep = (mStep + 1) % kSpokes;
        update();
    });
}

// The timer runs only while the wheel is shown, so a hidden wheel causes no repaints.
void ProgressWheel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    mTimer.start();
}

void ProgressWheel::hideEvent(QHideEvent *event)
{
    mTimer.stop();
    QWidget::hideEvent(event);
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    QPen pen;
    pen.setWidthF(qMax<qreal>(1.5, side / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade.
        int age = (mStep - i + kSpokes) % kSpokes;
        QColor c = base;
        c.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kSpokes);
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.45));
        p.restore();
    }
}
