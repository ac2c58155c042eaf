#pragma once

#include <QString>
#include <QWidget>

#include "platform/ModeTimer.h"

class QPushButton;
class QTextEdit;

// The licence agreement, shown until it has been accepted once. "I Agree"
// becomes available only after the text has been scrolled well into.
class EULAWindow : public QWidget
{
    Q_OBJECT
public:
    explicit EULAWindow(QWidget *parent = nullptr);

    QTextEdit *TextArea1() const { return mTextArea1; }
    QPushButton *PushButton1() const { return mPushButton1; }
    ModeTimer *Timer1() const { return mTimer1; }

    void PushButton1_Action();
    void Timer1_Action();
    void Event_Open();

    // "eula_en.rtf" beside the program.
    static QString licenceFilePath();
    // Reads the licence from another file (tests); empty goes back to the default.
    static void setLicenceFileForTests(const QString &path);
    // The text shown when the licence cannot be read.
    static QString unreadableText(const QString &path);
    // The scroll position past which "I Agree" becomes available.
    static constexpr int kScrollGate = 100;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Enter presses "I Agree", the default button, once it is available.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTextEdit *mTextArea1;
    QPushButton *mPushButton1;
    ModeTimer *mTimer1;
    bool mOpened = false;
};
