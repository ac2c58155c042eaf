#include "MainWindow.h"

#include "SegmentList.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("KestrovaTV"));
    resize(1200, 600);
    mSegmentsList = new SegmentList(this);
    mSegmentsList->setObjectName(QStringLiteral("SegmentsList"));
    mSegmentsList->setGeometry(267, 34, 376, 546);
}

MainWindow::~MainWindow() = default;

SegmentList *MainWindow::SegmentsList() const { return mSegmentsList; }

void MainWindow::PlayButton_Action() {}
