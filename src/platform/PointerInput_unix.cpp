#include "PointerInput_native.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

// The window system gives a program no way to click for the user, so the
// click is what a real one would do in this program: the pointer goes to the
// point and the widget under it receives a press and a release there. A
// point over no window of the program clicks nothing.
namespace {
// A device pixel of screen 0 in the program's screen coordinates.
QPoint fromDevicePixels(long long x, long long y)
{
    QScreen *screen0 = QGuiApplication::primaryScreen();
    const qreal ratio = screen0 ? screen0->devicePixelRatio() : 1.0;
    const QPoint origin = screen0 ? screen0->geometry().topLeft() : QPoint();
    return origin + QPoint(int(qreal(x) / ratio), int(qreal(y) / ratio));
}

void post(QWidget *widget, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    QCoreApplication::postEvent(widget, new QMouseEvent(type, local, QPointF(global), Qt::LeftButton, buttons,
                                                        Qt::NoModifier));
}
} // namespace

bool PointerInputNative::click(long long x, long long y, double widthPoints, double heightPoints)
{
    if (!(widthPoints > 0.0) || !(heightPoints > 0.0))
        return false;
    const QPoint point = fromDevicePixels(x, y);
    QCursor::setPos(point);
    QWidget *target = QApplication::widgetAt(point);
    if (!target)
        return true; // clicked where the program has no window
    post(target, QEvent::MouseButtonPress, point, Qt::LeftButton);
    post(target, QEvent::MouseButtonRelease, point, Qt::NoButton);
    return true;
}

bool PointerInputNative::moveTo(long long x, long long y)
{
    if (!QGuiApplication::primaryScreen())
        return false;
    QCursor::setPos(fromDevicePixels(x, y));
    return true;
}
