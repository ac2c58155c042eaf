/*
 * Drives the YouTube picker by delaying each lookup. Every text change lets go of the pending
 * lookup, disables OK and starts the single-shot timer. When the timer fires, the text is matched
 * against YouTubeLink's pattern and the id is sent in a new GetVideoTitle. Only the request that
 * replaceRequest stored is connected to the handlers. A title enables OK and an unknown video
 * shows the invalid text; an answer that is not JSON, or a failure, ends in a message and the
 * picker closing.
 */
#include "ChooseYouTubeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "GetVideoTitle.h"
#include "PickerControls.h"
#include "Sheet.h"
#include "YouTubeLink.h"
#include "base/ProgressWheel.h"
#include "platform/ModeTimer.h"
#include "playback/SegmentSource.h"

const QString ChooseYouTubeWindow::kPromptText = QStringLiteral("Paste YouTube link or video ID below:");
const QString ChooseYouTubeWindow::kInvalidText = QStringLiteral("Invalid YouTube link or video ID.");

QColor ChooseYouTubeWindow::standardTextColour()
{
    // The active-group window text colour of the application palette.
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

ChooseYouTubeWindow::ChooseYouTubeWindow(QWidget *parent)
    : PickerWindow(QStringLiteral("YouTube Video Selector"), QSize(442, 158), parent)
{
    CreateControls();
}

void ChooseYouTubeWindow::CreateControls()
{
    mPushButton1 = PickerControls::button(this, "PushButton1", QStringLiteral("Cancel"), QRect(36, 102, 80, 20));
    connect(mPushButton1, &QPushButton::clicked, this, &ChooseYouTubeWindow::PushButton1_Action);

    mLabel1 = PickerControls::label(this, "Label1", kPromptText, QRect(36, 36, 341, 20));
    // The label is created with the prompt; setLabel then gives it the prompt colour and the
    // one-line form.
    setLabel(kPromptText, promptColour());

    mPushButton2 = PickerControls::button(this, "PushButton2", QStringLiteral("OK"), QRect(326, 102, 80, 20));
    mPushButton2->setDefault(true);
    mPushButton2->setEnabled(false);
    connect(mPushButton2, &QPushButton::clicked, this, &ChooseYouTubeWindow::PushButton2_Action);

    // The field refuses text beyond kMaxTextLength characters, including a long paste.
    mTextField1 = PickerControls::textField(this, "TextField1", QRect(36, 68, 370, 22), kMaxTextLength);
    connect(mTextField1, &QLineEdit::textChanged, this, &ChooseYouTubeWindow::TextField1_TextChange);

    mProgressWheel1 = PickerControls::progressWheel(this, "ProgressWheel1", QRect(390, 38, 16, 16));
    mProgressWheel1->hide();

    // The timer is created off; only a text change arms it, for kLookupDelayMs.
    mGetVideoTitleTimer = new ModeTimer(this, kLookupDelayMs, ModeTimer::Off);
    mGetVideoTitleTimer->setObjectName(QStringLiteral("GetVideoTitleTimer"));
    connect(mGetVideoTitleTimer, &ModeTimer::action, this, &ChooseYouTubeWindow::GetVideoTitleTimer_Action);

    // Cancel, OK, then the field.
    setTabOrder(mPushButton1, mPushButton2);
    setTabOrder(mPushButton2, mTextField1);
}

ChooseYouTubeWindow::~ChooseYouTubeWindow()
{
    // A request still out when the picker is destroyed is let go like one from a text change.
    replaceRequest(nullptr);
    YouTubeID.clear();
    YouTubeTitle.clear();
}

void ChooseYouTubeWindow::setLabel(const QString &text, const QColor &colour)
{
    QPalette palette = mLabel1->palette();
    palette.setColor(QPalette::WindowText, colour);
    mLabel1->setPalette(palette);
    mLabel1->setText(GetVideoTitle::oneLine(text));
}

QColor ChooseYouTubeWindow::labelColour() const { return mLabel1->palette().color(QPalette::WindowText); }

void ChooseYouTubeWindow::replaceRequest(GetVideoTitle *next)
{
    GetVideoTitle *previous = mMyGetVideoTitle;
    mMyGetVideoTitle = next;
    if (previous)
        previous->letGo();
    // A null next only empties the slot, as on a text change, on closing and on destruction.
    if (!next)
        return;
    connect(next, &GetVideoTitle::titleReceived, this, &ChooseYouTubeWindow::GetVideoTitle_TitleReceived);
    connect(next, &GetVideoTitle::videoUnknown, this, &ChooseYouTubeWindow::GetVideoTitle_VideoUnknown);
    connect(next, &GetVideoTitle::answerNotJson, this, &ChooseYouTubeWindow::GetVideoTitle_AnswerNotJson);
    connect(next, &GetVideoTitle::failed, this, &ChooseYouTubeWindow::GetVideoTitle_Error);
}

void ChooseYouTubeWindow::failWithMessage(const QString &text)
{
    // The timer is stopped before the message, so a pending lookup cannot fire while it shows.
    mGetVideoTitleTimer->setMode(ModeTimer::Off);
    failWith({text});
}

void ChooseYouTubeWindow::TextField1_TextChange()
{
    // What the field showed before is no longer asked about: an answer
    // still on its way would speak for a text that is gone.
    replaceRequest(nullptr);
    mPushButton2->setEnabled(false);
    mProgressWheel1->show();
    // Single mode runs one lookup after the delay; a further change before it fires arms it again.
    mGetVideoTitleTimer->setMode(ModeTimer::Single);
}

void ChooseYouTubeWindow::GetVideoTitleTimer_Action()
{
    const QRegularExpression link = YouTubeLink::expression();
    // The new request is stored before the pattern is checked, so even a rejected text replaces
    // whatever was stored. A request made for such a text is never sent.
    auto *request = new GetVideoTitle(this);
    replaceRequest(request);
    mPushButton2->setEnabled(false);
    if (!link.isValid()) {
        // A pattern that does not compile ends the picker with the pattern's own error text.
        failWithMessage(link.errorString());
        return;
    }
    const QRegularExpressionMatch match = link.match(mTextField1->text());
    if (!match.hasMatch()) {
        // No match: the invalid text shows in red and OK stays disabled until a later lookup
        // succeeds.
        setLabel(kInvalidText, invalidColour());
        mProgressWheel1->hide();
        return;
    }
    // Only the id group of the match is sent, whatever else the pasted link holds.
    YouTubeID = match.captured(YouTubeLink::kIdGroup);
    request->send(YouTubeID);
}

void ChooseYouTubeWindow::GetVideoTitle_TitleReceived(const QString &title)
{
    // A closing picker ignores answers; Event_Closing has already let the request go.
    if (isClosing())
        return;
    // The title is kept for the row that OK adds.
    YouTubeTitle = title;
    setLabel(title, standardTextColour());
    mPushButton2->setEnabled(true);
    mProgressWheel1->hide();
}

void ChooseYouTubeWindow::GetVideoTitle_VideoUnknown()
{
    if (isClosing())
        return;
    // OK stays disabled: it was turned off when the text changed and when the lookup started.
    setLabel(kInvalidText, invalidColour());
    mProgressWheel1->hide();
}

void ChooseYouTubeWindow::GetVideoTitle_AnswerNotJson()
{
    if (!isClosing())
        failWithMessage(QStringLiteral("Could not verify video with YouTube."));
}

void ChooseYouTubeWindow::GetVideoTitle_Error(const QString &reason)
{
    if (!isClosing())
        failWithMessage(reason);
}

void ChooseYouTubeWindow::PushButton1_Action() { Sheet::PushButton1_Action(mPushButton1); }

void ChooseYouTubeWindow::PushButton2_Action()
{
    // The row is: the YouTube kind, the id, an empty field, the title, and volume "100". Both
    // values come from the lookup that enabled OK.
    emit rowChosen({kindText(SegmentKind::YouTube), YouTubeID, QString(), YouTubeTitle, QStringLiteral("100")});
    close();
}

void ChooseYouTubeWindow::Event_Closing()
{
    // Closed (by OK, Cancel, the close box or a failure): no lookup follows,
    // and an outstanding request is aborted, so no answer comes to a closed
    // picker.
    mGetVideoTitleTimer->setMode(ModeTimer::Off);
    // The timer is stopped before the request is let go, so no new lookup can start after closing.
    replaceRequest(nullptr);
}
