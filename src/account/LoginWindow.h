/*
 * Declares the sign-in window. Its accessors expose each child widget, and the Action and Open
 * methods hold the button and opening behaviour and can also be called directly. The three event
 * overrides handle painting, the first show and closing.
 */
#pragma once

#include <QPixmap>
#include <QWidget>

#include "base/Canvas.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in window: e-mail address and password, handed to the connection
// window, which signs in.
class LoginWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);

    QPushButton *ConnectButton() const { return mConnectButton; }
    QLineEdit *UserField() const { return mUserField; }
    QLineEdit *PasswordField() const { return mPasswordField; }
    QLabel *Label1() const { return mLabel1; }
    QLabel *Label2() const { return mLabel2; }
    Canvas *Canvas1() const { return mCanvas1; }
    QLabel *VersionLabel() const { return mVersionLabel; }
    QPushButton *PushButton1() const { return mPushButton1; }

    void ConnectButton_Action();
    void VersionLabel_Open();
    void PushButton1_Action();
    void Event_Open();

    // Background colour behind the picture.
    static QColor backgroundColour() { return QColor(0x33, 0x33, 0x33); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *mConnectButton;
    QLineEdit *mUserField;
    QLineEdit *mPasswordField;
    QLabel *mLabel1;
    QLabel *mLabel2;
    Canvas *mCanvas1;
    QLabel *mVersionLabel;
    QPushButton *mPushButton1;
    // Set on the first showEvent, so Event_Open centres the window only once, however often it is
    // shown again.
    bool mOpened = false;
};
