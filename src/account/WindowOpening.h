#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include "base/ProgramState.h"
#include "platform/Dialogs.h"
#include "platform/Shared.h"

// Records that a window of the program came on screen (the dialog log of a
// watched run lists it by title).
inline void noteOpened(QWidget *window)
{
    if (window)
        Dialogs::instance().noteWindow(window->windowTitle());
}

// A close box the user pressed (not a close by the program, which opens the
// next window itself): when no other window of the program is left on
// screen, nothing could bring one back, so the program ends rather than run
// on unseen, holding off every later start.
inline void endWhenLastClosedByUser(QWidget *closing, QCloseEvent *event)
{
    if (!event->spontaneous() || !event->isAccepted())
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w != closing && w->isWindow() && w->isVisible())
            return;
    }
    ProgramState::instance().requestQuit();
}

// Shows the one instance of a window class: creates it when none is open,
// else brings the open one forward.
template <class T>
T *openWindow()
{
    // A window closed in this same turn of the event loop is not deleted
    // yet; it no longer counts as the open one.
    if (T *old = existing<T>(); old && old->isHidden())
        SharedDetail::slot<T>() = nullptr;
    const bool existed = existing<T>() != nullptr;
    T *window = shared<T>();
    if (existed) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    noteOpened(window);
    return window;
}
