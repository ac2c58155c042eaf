#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

QPoint centredOrigin(const QRect &screen, const QSize &window)
{
    double left = screen.left() + screen.width() / 2.0 - window.width() / 2.0;
    double top = screen.top() + screen.height() / 2.0 - window.height() / 2.0;
    return QPoint(static_cast<int>(left), static_cast<int>(top)); // truncates toward zero
}

void centreOnMainScreen(QWidget *window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty() || !window)
        return;
    QPoint origin = centredOrigin(screens.first()->geometry(), window->size());
    window->setGeometry(QRect(origin, window->size()));
}

} // namespace WindowPlacement
