#pragma once

#include <QWidget>

#include "platform/Shared.h"

class QAbstractButton;

// The catalogue pickers are sheets: windows shown modally over the main
// window, which takes no input while one is open. Opening one never waits in
// a loop of its own; the picker reports back only through the row it
// chooses.
namespace Sheet {

// Shows `picker` as a sheet over the window that holds `parent`.
void ShowModalWithin(QWidget *picker, QWidget *parent);

// The Cancel action of every picker: closes the window that holds the
// pressed button, and nothing else.
void PushButton1_Action(QAbstractButton *pressed);

// The picker's one live instance, shown over `parent`: the open one, or a
// new one (its controls made by its constructor; its opening sends its
// request). Closing it deletes it, so the next opening starts afresh.
template <class T>
T *open(QWidget *parent)
{
    T *picker = existing<T>();
    if (!picker) {
        picker = new T;
        picker->setAttribute(Qt::WA_DeleteOnClose);
        SharedDetail::slot<T>() = picker;
    }
    ShowModalWithin(picker, parent);
    return picker;
}

} // namespace Sheet
