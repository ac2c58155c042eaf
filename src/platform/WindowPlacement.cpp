/*
 * Computes window origins. It centres a window on a screen with two slightly different roundings,
 * and pulls a window that is partly off-screen onto the screen it overlaps most.
 * centreOnMainScreen applies the first rule to a live widget.
 */
#include "WindowPlacement.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

QPoint centredOrigin(const QRect &screen, const QSize &window)
{
    double left = screen.left() + screen.width() / 2.0 - window.width() / 2.0;
    double top = screen.top() + screen.height() / 2.0 - window.height() / 2.0;
    // Example: screen left -1920, width 1920, window 801 wide: -1920 + 960 - 400.5 = -1360.5,
    // truncated to -1360.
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

QPoint ontoNearestScreen(const QRect &window, const QList<QRect> &screens)
{
    const QRect *best = nullptr;
    // bestArea starts at 0, so only a screen overlapping with positive area is chosen; with none,
    // the window keeps its place.
    qint64 bestArea = 0;
    for (const QRect &screen : screens) {
        if (screen.contains(window))
            return window.topLeft();
        const QRect common = screen.intersected(window);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (!best)
        return window.topLeft();
    // Right and bottom first, so that a window larger than the screen ends
    // with its top-left corner (title bar, menus) on it.
    int left = window.left();
    int top = window.top();
    left = qMin(left, best->left() + best->width() - window.width());
    top = qMin(top, best->top() + best->height() - window.height());
    left = qMax(left, best->left());
    top = qMax(top, best->top());
    return QPoint(left, top);
}

QPoint mainWindowOrigin(const QRect &screen, const QSize &window)
{
    // For the same screen and window: -1920 + trunc(559.5) = -1361, one point left of
    // centredOrigin's -1360.
    const int top = screen.top() + int(std::trunc((screen.height() - window.height()) / 2.0));
    const int left = screen.left() + int(std::trunc((screen.width() - window.width()) / 2.0));
    return QPoint(left, top);
}

} // namespace WindowPlacement
