#include "PickerWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

#include "account/WindowOpening.h"
#include "platform/Dialogs.h"

PickerWindow::PickerWindow(const QString &title, QSize size, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(title);
    setFixedSize(size);
    setSizeGripEnabled(false);
}

void PickerWindow::failWith(const QStringList &messages)
{
    QPointer<PickerWindow> self(this);
    for (const QString &text : messages) {
        if (self)
            Dialogs::instance().message(this, text);
    }
    if (self)
        close();
}

void PickerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        noteOpened(this);
        Event_Open();
    }
}

void PickerWindow::closing()
{
    if (mClosing)
        return;
    mClosing = true;
    Event_Closing();
}

// Every way a dialog closes passes one of these two: close() and the close
// box through closeEvent, accept or reject through done.
void PickerWindow::closeEvent(QCloseEvent *event)
{
    closing();
    QDialog::closeEvent(event);
}

void PickerWindow::done(int result)
{
    closing();
    QDialog::done(result);
}

void PickerWindow::keyPressEvent(QKeyEvent *event)
{
    // Cancel is not the window's cancel button: Escape leaves the picker
    // open (Return still presses the default button).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
