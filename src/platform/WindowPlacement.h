#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace WindowPlacement {
// The top-left corner that centres a window of that size on a screen area:
// screen left + screen width / 2 - window width / 2 (the same for top),
// computed in floating point and truncated toward zero.
QPoint centredOrigin(const QRect &screen, const QSize &window);
// The main window's own rule: the screen's origin plus each difference of
// the sizes halved in floating point and truncated toward zero (it differs
// from centredOrigin by a point on a screen whose origin is odd).
QPoint mainWindowOrigin(const QRect &screen, const QSize &window);
// Places the window's content area centred on the first screen.
void centreOnMainScreen(QWidget *window);
// The top-left corner for a window rectangle that sticks partly off every
// screen: moved the least distance to lie on the screen it overlaps most;
// a window larger than that screen keeps its top-left corner on it. A window
// that lies wholly on one screen, or on none at all, keeps its place.
QPoint ontoNearestScreen(const QRect &window, const QList<QRect> &screens);
} // namespace WindowPlacement
