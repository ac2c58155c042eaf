#include "ZEKUContainer.h"

#include <QMouseEvent>


ZEKUContainer::ZEKUContainer(QWidget *parent) : MovieContainer(parent) {}

void ZEKUContainer::startMovie()
{
    // The service source is not opened yet: the container stays at status 1,
    // which in the backdrop ends the segment by the 10-second rule.
}

void ZEKUContainer::mousePressEvent(QMouseEvent *event) { event->accept(); }
