#include "BackdropWindow.h"

BackdropWindow::BackdropWindow(QWidget *parent) : QWidget(parent) {}
