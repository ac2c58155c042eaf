#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>

#include "GetVideoTitle.h"

class ModeTimer;
class ProgressWheel;
class QLabel;
class QLineEdit;
class QPushButton;

// The YouTube link picker: a sheet over the main window with one text field.
// Half a second after the text last changed it takes the video id out of the
// text, asks the outside video service for the title, shows it and enables
// OK, which appends a YouTube row to the playlist and selects it.
//
// Ready     the prompt in black, OK disabled, no wheel, timer off
// Pending   the text changed: OK disabled, the wheel turns, the timer counts
// Waiting   the id was sent for: the wheel turns until the answer
// Invalid   "Invalid YouTube link or video ID." in red, no wheel
// Verified  the title in the standard text colour, OK enabled, no wheel
// Every outcome ends with the picker closed; it is deleted then, and the
// next opening starts at Ready.
class ChooseYouTubeWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kLookupDelayMs = 500;
    static const QString kPromptText;
    static const QString kInvalidText;
    static QColor promptColour() { return QColor(0x00, 0x00, 0x00); }
    static QColor invalidColour() { return QColor(0xFF, 0x11, 0x00); }
    // The system's standard text colour.
    static QColor standardTextColour();

    explicit ChooseYouTubeWindow(QWidget *parent = nullptr);
    ~ChooseYouTubeWindow() override;

    QPushButton *PushButton1() const { return mPushButton1; }
    QLabel *Label1() const { return mLabel1; }
    QPushButton *PushButton2() const { return mPushButton2; }
    QLineEdit *TextField1() const { return mTextField1; }
    ProgressWheel *ProgressWheel1() const { return mProgressWheel1; }
    ModeTimer *GetVideoTitleTimer() const { return mGetVideoTitleTimer; }

    // The title request of the latest lookup (none before the first).
    GetVideoTitle *MyGetVideoTitle() const { return mMyGetVideoTitle; }
    // The id of the latest lookup whose text matched the link pattern.
    QString YouTubeID;
    // The title of the latest successful answer.
    QString YouTubeTitle;

    void PushButton2_Action();
    void TextField1_TextChange();
    void GetVideoTitleTimer_Action();

    // The label's text (always plain text) and its colour.
    void setLabel(const QString &text, const QColor &colour);
    QColor labelColour() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Stores the request of a new lookup and lets go of the previous one.
    void replaceRequest(GetVideoTitle *next);

    QPushButton *mPushButton1 = nullptr;
    QLabel *mLabel1 = nullptr;
    QPushButton *mPushButton2 = nullptr;
    QLineEdit *mTextField1 = nullptr;
    ProgressWheel *mProgressWheel1 = nullptr;
    ModeTimer *mGetVideoTitleTimer = nullptr;
    QPointer<GetVideoTitle> mMyGetVideoTitle;
    bool mOpened = false;
};
