#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include "GetVideoTitle.h"
#include "PickerWindow.h"

class ModeTimer;
class ProgressWheel;
class QLabel;
class QLineEdit;
class QPushButton;

// The YouTube link picker: a sheet over the main window with one text field.
// Half a second after the text last changed it takes the video id out of the
// text, asks the outside video service for the title, shows it and enables
// OK, which chooses a YouTube row.
//
// Ready     the prompt in black, OK disabled, no wheel, timer off
// Pending   the text changed: OK disabled, the wheel turns, the timer counts;
//           the lookup still out was let go, its answer never acts
// Waiting   the id was sent for: the wheel turns until the answer
// Invalid   "Invalid YouTube link or video ID." in red, no wheel
// Verified  the title in the standard text colour, OK enabled, no wheel
// Only the answer to the lookup of the text now in the field acts. Every
// outcome ends with the picker closed; it is deleted then, and the next
// opening starts at Ready.
class ChooseYouTubeWindow : public PickerWindow
{
    Q_OBJECT
public:
    static constexpr int kLookupDelayMs = 500;
    // The longest text the field takes. A watch link with its usual
    // parameters is under 100 characters and addresses longer than about
    // 2,000 are refused by common browsers and servers anyway; a bound keeps
    // a huge paste from keeping the text layout busy while it is shown.
    static constexpr int kMaxTextLength = 2048;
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

    // The title request of the lookup whose answer still counts (none before
    // the first lookup and after a change of the text).
    GetVideoTitle *MyGetVideoTitle() const { return mMyGetVideoTitle; }
    // The id of the latest lookup whose text matched the link pattern.
    QString YouTubeID;
    // The title of the latest successful answer.
    QString YouTubeTitle;

    void PushButton1_Action();
    void PushButton2_Action();
    void TextField1_TextChange();
    void GetVideoTitleTimer_Action();

    // The outcomes of the request in MyGetVideoTitle.
    void GetVideoTitle_TitleReceived(const QString &title);
    void GetVideoTitle_VideoUnknown();
    void GetVideoTitle_AnswerNotJson();
    void GetVideoTitle_Error(const QString &reason);

    // The label's text (always plain text, on one line) and its colour.
    void setLabel(const QString &text, const QColor &colour);
    QColor labelColour() const;

protected:
    // The picker sends nothing when it opens.
    void Event_Open() override {}
    // No lookup follows, and the request still out is let go.
    void Event_Closing() override;

private:
    void CreateControls();
    // Stores the request of a new lookup (or none) and lets go of the
    // previous one: its answer no longer reaches the picker.
    void replaceRequest(GetVideoTitle *next);
    // A message over the picker, then the picker closes; no lookup runs
    // meanwhile.
    void failWithMessage(const QString &text);

    QPushButton *mPushButton1 = nullptr;
    QLabel *mLabel1 = nullptr;
    QPushButton *mPushButton2 = nullptr;
    QLineEdit *mTextField1 = nullptr;
    ProgressWheel *mProgressWheel1 = nullptr;
    ModeTimer *mGetVideoTitleTimer = nullptr;
    QPointer<GetVideoTitle> mMyGetVideoTitle;
};
