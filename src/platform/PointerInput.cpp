#include "PointerInput.h"

#include <QGuiApplication>
#include <QScreen>

#include "PointerInput_native.h"

double PointerInput::screen0Width()
{
    QScreen *screen0 = QGuiApplication::primaryScreen();
    return screen0 ? double(screen0->geometry().width()) : 0.0;
}

double PointerInput::screen0Height()
{
    QScreen *screen0 = QGuiApplication::primaryScreen();
    return screen0 ? double(screen0->geometry().height()) : 0.0;
}

double PointerInput::screen0ScaleFactor()
{
    QScreen *screen0 = QGuiApplication::primaryScreen();
    return screen0 ? double(screen0->devicePixelRatio()) : 1.0;
}

bool PointerInput::click(long long x, long long y)
{
    return PointerInputNative::click(x, y, screen0Width(), screen0Height());
}

bool PointerInput::moveTo(long long x, long long y) { return PointerInputNative::moveTo(x, y); }
