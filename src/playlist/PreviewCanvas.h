#pragma once

#include "base/Canvas.h"

// The main window's preview box: black, the TV frame scaled into the box
// less 20 points on each side, and the red dot centred under it.
class PreviewCanvas : public Canvas
{
    Q_OBJECT
public:
    using Canvas::Canvas;

protected:
    void paintContent(QPainter &painter) override;
};
