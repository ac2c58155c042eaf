#include "LoginWindow.h"

LoginWindow::LoginWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("KestrovaTV"));
    resize(600, 300);
}
