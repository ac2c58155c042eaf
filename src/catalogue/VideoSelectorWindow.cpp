#include "VideoSelectorWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "Catalogue.h"
#include "PickerControls.h"
#include "Sheet.h"
#include "account/ProgressWheel.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

VideoSelectorWindow::VideoSelectorWindow(const Variant &variant, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mVariant(variant)
{
    setWindowTitle(QStringLiteral("Kestrova Video Selector"));
    setFixedSize(kWidth, kHeight);
    setSizeGripEnabled(false);
    CreateControls();
}

void VideoSelectorWindow::CreateControls()
{
    mPushButton1 = PickerControls::button(this, "PushButton1", QStringLiteral("Cancel"), QRect(36, 100, 80, 20));
    mLabel1 = PickerControls::label(this, "Label1", mVariant.label, QRect(36, 36, 209, 20));

    mPopupMenu1 = new QComboBox(this);
    mPopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mPopupMenu1->setGeometry(36, 68, 270, 20);
    mPopupMenu1->setEnabled(false);

    mPushButton2 = PickerControls::button(this, "PushButton2", QStringLiteral("OK"), QRect(226, 100, 80, 20));
    mPushButton2->setDefault(true);
    mPushButton2->setEnabled(false);

    mProgressWheel1 = new ProgressWheel(this);
    mProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    mProgressWheel1->setGeometry(290, 38, 16, 16);

    setTabOrder(mPushButton1, mPopupMenu1);
    setTabOrder(mPopupMenu1, mPushButton2);

    connect(mPushButton1, &QPushButton::clicked, this, &VideoSelectorWindow::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &VideoSelectorWindow::PushButton2_Action);
}

void VideoSelectorWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void VideoSelectorWindow::Event_Open()
{
    HttpRequest *request = Catalogue::send(this, mVariant.path);
    mGetZEKUList = request;
    connect(request, &HttpRequest::answered, this, &VideoSelectorWindow::GetZEKUList_ContentReceived);
    connect(request, &HttpRequest::failed, this, &VideoSelectorWindow::GetZEKUList_Error);
}

void VideoSelectorWindow::GetZEKUList_ContentReceived(int status, const QByteArray &body)
{
    mGetZEKUList = nullptr;
    if (mClosing)
        return;
    QPointer<VideoSelectorWindow> self(this);
    if (status != 200) {
        Dialogs::instance().message(this, Catalogue::educationListFailedText());
        if (self)
            Dialogs::instance().message(this, Catalogue::messageBody(body));
        if (self)
            close();
        return;
    }
    const std::optional<QList<Catalogue::Item>> items = Catalogue::parse(body, Catalogue::KeyMember::Slug);
    if (!items) {
        Dialogs::instance().message(this, Catalogue::educationListFailedText());
        if (self)
            close();
        return;
    }
    for (const Catalogue::Item &item : *items)
        mPopupMenu1->addItem(item.name, item.key);
    mPopupMenu1->setCurrentIndex(mPopupMenu1->count() > 0 ? 0 : -1);
    mPopupMenu1->setEnabled(true);
    mPushButton2->setEnabled(true);
    mProgressWheel1->hide();
}

void VideoSelectorWindow::GetZEKUList_Error(const QString &reason)
{
    mGetZEKUList = nullptr;
    if (!mClosing)
        Catalogue::requestFailed(this, reason);
}

void VideoSelectorWindow::PushButton1_Action() { Sheet::PushButton1_Action(mPushButton1); }

void VideoSelectorWindow::PushButton2_Action()
{
    // An empty catalogue leaves nothing to add: OK only closes.
    const int index = mPopupMenu1->currentIndex();
    MainWindow *main = existing<MainWindow>();
    if (index >= 0 && main) {
        SegmentList *list = main->SegmentsList();
        list->AddRow({mVariant.kind, mPopupMenu1->itemData(index).toString(), QString(), mPopupMenu1->itemText(index),
                      QStringLiteral("100")});
        list->setListIndex(list->LastAddedRowIndex());
    }
    close();
}

void VideoSelectorWindow::closing()
{
    mClosing = true;
    delete mGetZEKUList.data();
}

void VideoSelectorWindow::closeEvent(QCloseEvent *event)
{
    closing();
    QDialog::closeEvent(event);
}

void VideoSelectorWindow::done(int result)
{
    closing();
    QDialog::done(result);
}
