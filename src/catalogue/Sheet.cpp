#include "Sheet.h"

#include <QAbstractButton>

namespace Sheet {

void ShowModalWithin(QWidget *picker, QWidget *parent)
{
    QWidget *owner = parent ? parent->window() : nullptr;
    if (owner && picker->parentWidget() != owner) {
        // A dialog-type window over its owner: the system keeps it above the
        // owner, and the owner's input is blocked while it is shown.
        const Qt::WindowFlags flags = (picker->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog;
        picker->setParent(owner, flags);
    }
    picker->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (owner && !picker->isVisible()) {
        // Centred over the owner, as a sheet is.
        QRect frame = picker->frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        picker->move(frame.topLeft());
    }
    picker->show();
    picker->raise();
    picker->activateWindow();
}

void PushButton1_Action(QAbstractButton *pressed)
{
    if (QWidget *window = pressed ? pressed->window() : nullptr)
        window->close();
}

} // namespace Sheet
