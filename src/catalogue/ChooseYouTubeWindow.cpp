#include "ChooseYouTubeWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "GetVideoTitle.h"
#include "Sheet.h"
#include "YouTubeLink.h"
#include "account/ProgressWheel.h"
#include "account/WindowOpening.h"
#include "platform/Dialogs.h"
#include "platform/ModeTimer.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

const QString ChooseYouTubeWindow::kPromptText = QStringLiteral("Paste YouTube link or video ID below:");
const QString ChooseYouTubeWindow::kInvalidText = QStringLiteral("Invalid YouTube link or video ID.");

QColor ChooseYouTubeWindow::standardTextColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

ChooseYouTubeWindow::ChooseYouTubeWindow(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("YouTube Video Selector"));
    setFixedSize(442, 158);

    mPushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setGeometry(36, 102, 80, 20);
    mPushButton1->setAutoDefault(false);
    connect(mPushButton1, &QPushButton::clicked, this, [this] { Sheet::PushButton1_Action(mPushButton1); });

    mLabel1 = new QLabel(this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setGeometry(36, 36, 341, 20);
    mLabel1->setTextFormat(Qt::PlainText);
    mLabel1->setTextInteractionFlags(Qt::NoTextInteraction);
    mLabel1->setWordWrap(false);
    setLabel(kPromptText, promptColour());

    mPushButton2 = new QPushButton(QStringLiteral("OK"), this);
    mPushButton2->setObjectName(QStringLiteral("PushButton2"));
    mPushButton2->setGeometry(326, 102, 80, 20);
    mPushButton2->setAutoDefault(false);
    mPushButton2->setDefault(true);
    mPushButton2->setEnabled(false);
    connect(mPushButton2, &QPushButton::clicked, this, &ChooseYouTubeWindow::PushButton2_Action);

    mTextField1 = new QLineEdit(this);
    mTextField1->setObjectName(QStringLiteral("TextField1"));
    mTextField1->setGeometry(36, 68, 370, 22);
    mTextField1->setFrame(true);
    mTextField1->setMaxLength(std::numeric_limits<int>::max());
    connect(mTextField1, &QLineEdit::textChanged, this, &ChooseYouTubeWindow::TextField1_TextChange);

    mProgressWheel1 = new ProgressWheel(this);
    mProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    mProgressWheel1->setGeometry(390, 38, 16, 16);
    mProgressWheel1->hide();

    mGetVideoTitleTimer = new ModeTimer(this, kLookupDelayMs, ModeTimer::Off);
    mGetVideoTitleTimer->setObjectName(QStringLiteral("GetVideoTitleTimer"));
    connect(mGetVideoTitleTimer, &ModeTimer::action, this, &ChooseYouTubeWindow::GetVideoTitleTimer_Action);

    // Cancel, OK, then the field.
    setTabOrder(mPushButton1, mPushButton2);
    setTabOrder(mPushButton2, mTextField1);
}

ChooseYouTubeWindow::~ChooseYouTubeWindow()
{
    replaceRequest(nullptr);
    YouTubeID.clear();
    YouTubeTitle.clear();
}

void ChooseYouTubeWindow::setLabel(const QString &text, const QColor &colour)
{
    QPalette palette = mLabel1->palette();
    palette.setColor(QPalette::WindowText, colour);
    mLabel1->setPalette(palette);
    mLabel1->setText(text);
}

QColor ChooseYouTubeWindow::labelColour() const { return mLabel1->palette().color(QPalette::WindowText); }

void ChooseYouTubeWindow::replaceRequest(GetVideoTitle *next)
{
    GetVideoTitle *previous = mMyGetVideoTitle;
    mMyGetVideoTitle = next;
    if (previous)
        previous->letGo();
}

void ChooseYouTubeWindow::TextField1_TextChange()
{
    mPushButton2->setEnabled(false);
    mProgressWheel1->show();
    mGetVideoTitleTimer->setMode(ModeTimer::Single);
}

void ChooseYouTubeWindow::GetVideoTitleTimer_Action()
{
    const QRegularExpression link = YouTubeLink::expression();
    auto *request = new GetVideoTitle(this);
    replaceRequest(request);
    if (!link.isValid()) {
        QPointer<ChooseYouTubeWindow> open(this);
        Dialogs::instance().message(this, link.errorString());
        if (open)
            close();
        return;
    }
    const QRegularExpressionMatch match = link.match(mTextField1->text());
    if (!match.hasMatch()) {
        setLabel(kInvalidText, invalidColour());
        mProgressWheel1->hide();
        return;
    }
    YouTubeID = match.captured(YouTubeLink::kIdGroup);
    request->send(YouTubeID);
}

void ChooseYouTubeWindow::PushButton2_Action()
{
    if (MainWindow *main = existing<MainWindow>()) {
        SegmentList *list = main->SegmentsList();
        list->AddRow({QStringLiteral("2"), YouTubeID, QString(), YouTubeTitle, QStringLiteral("100")});
        list->setListIndex(list->LastAddedRowIndex());
    }
    close();
}

void ChooseYouTubeWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        noteOpened(this);
    }
}

void ChooseYouTubeWindow::hideEvent(QHideEvent *event)
{
    // Closed (by OK, Cancel, the close box or a failure): no lookup follows,
    // and an outstanding request is aborted, so no answer comes to a closed
    // picker.
    if (!event->spontaneous()) {
        mGetVideoTitleTimer->setMode(ModeTimer::Off);
        replaceRequest(nullptr);
    }
    QDialog::hideEvent(event);
}

void ChooseYouTubeWindow::keyPressEvent(QKeyEvent *event)
{
    // Cancel is not the window's cancel button: Escape does not close the
    // picker (Return still presses OK, the default button).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
