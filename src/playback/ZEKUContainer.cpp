#include "ZEKUContainer.h"

#include <QMouseEvent>

#include "BackdropWindow.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"

ZEKUContainer::ZEKUContainer(QWidget *parent) : MovieContainer(parent) {}

void ZEKUContainer::startMovie()
{
    // The service source is not opened yet: the container stays at status 1,
    // which in the backdrop ends the segment by the 10-second rule.
}

QPointer<MovieContainer> ZEKUContainer::heldBy(bool backdrop) const
{
    if (backdrop) {
        BackdropWindow *window = existing<BackdropWindow>();
        return window ? window->ZEKUPlayer.data() : nullptr;
    }
    MainWindow *window = existing<MainWindow>();
    return window ? window->ZEKUPlayer.data() : nullptr;
}

void ZEKUContainer::clearHolder(bool backdrop)
{
    if (backdrop) {
        if (BackdropWindow *window = existing<BackdropWindow>())
            window->ZEKUPlayer = nullptr;
    } else if (MainWindow *window = existing<MainWindow>()) {
        window->ZEKUPlayer = nullptr;
    }
}

void ZEKUContainer::mousePressEvent(QMouseEvent *event) { event->accept(); }
