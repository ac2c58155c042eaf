#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace WindowPlacement {
// The top-left corner that centres a window of that size on a screen area:
// screen left + screen width / 2 - window width / 2 (the same for top),
// computed in floating point and truncated toward zero.
QPoint centredOrigin(const QRect &screen, const QSize &window);
// Places the window's content area centred on the first screen.
void centreOnMainScreen(QWidget *window);
} // namespace WindowPlacement
