#include "EULAWindow.h"

EULAWindow::EULAWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("KestrovaTV End User License Agreement"));
    resize(600, 400);
}
