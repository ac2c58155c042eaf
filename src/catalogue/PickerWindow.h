#pragma once

#include <QDialog>
#include <QSize>
#include <QStringList>

// What every catalogue picker window is: a fixed-size dialog with a close
// box and no other title-bar button, shown as a sheet, whose first showing
// is its opening (noted in the dialog log) and which ends by closing. Once
// it is closing nothing that arrives for it acts on it any more. Escape does
// not close it. The row its OK chooses goes out by rowChosen; the picker
// knows nothing of the list that takes it.
class PickerWindow : public QDialog
{
    Q_OBJECT
signals:
    // OK chose this playlist row (its five cells).
    void rowChosen(const QStringList &cells);

protected:
    PickerWindow(const QString &title, QSize size, QWidget *parent);

    // The window's opening (its first showing).
    virtual void Event_Open() = 0;
    // The window is closing: what it still waits for is dropped here.
    virtual void Event_Closing() {}
    bool isClosing() const { return mClosing; }
    // Shows the messages one after the other, then closes the window.
    void failWith(const QStringList &messages);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void closing();

    bool mOpened = false;
    bool mClosing = false;
};
