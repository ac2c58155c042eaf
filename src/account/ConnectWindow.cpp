#include "ConnectWindow.h"

ConnectWindow::ConnectWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Connecting to Kestrova..."));
    resize(328, 156);
}
