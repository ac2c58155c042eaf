/*
 * The catalogue picker shared by its variants. The constructor builds the controls with OK
 * disabled. The first showing sends the catalogue request, and its answer either fills the popup
 * and enables OK or shows a failure and closes the window. Cancel and OK both close the window; OK
 * first emits the selected item as a five-cell row. Closing deletes a request that is still out,
 * and both handlers check isClosing before touching the window.
 */
#include "VideoSelectorWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "Catalogue.h"
#include "PickerControls.h"
#include "Sheet.h"
#include "base/ProgressWheel.h"
#include "platform/Http.h"

VideoSelectorWindow::VideoSelectorWindow(const Variant &variant, QWidget *parent)
    : PickerWindow(QStringLiteral("Kestrova Video Selector"), QSize(kWidth, kHeight), parent), mVariant(variant)
{
    CreateControls();
}

void VideoSelectorWindow::CreateControls()
{
    mPushButton1 = PickerControls::button(this, "PushButton1", QStringLiteral("Cancel"), QRect(36, 100, 80, 20));
    mLabel1 = PickerControls::label(this, "Label1", mVariant.label, QRect(36, 36, 209, 20));

    mPopupMenu1 = PickerControls::popupMenu(this, "PopupMenu1", QRect(36, 68, 270, 20));

    mPushButton2 = PickerControls::button(this, "PushButton2", QStringLiteral("OK"), QRect(226, 100, 80, 20));
    mPushButton2->setDefault(true);
    mPushButton2->setEnabled(false);

    mProgressWheel1 = PickerControls::progressWheel(this, "ProgressWheel1", QRect(290, 38, 16, 16));

    setTabOrder(mPushButton1, mPopupMenu1);
    setTabOrder(mPopupMenu1, mPushButton2);

    connect(mPushButton1, &QPushButton::clicked, this, &VideoSelectorWindow::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &VideoSelectorWindow::PushButton2_Action);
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
    // The pointer is cleared first because the request is still delivering: a close during the
    // failure messages runs Event_Closing, which must not delete it now.
    mGetZEKUList = nullptr;
    if (isClosing())
        return;
    if (status != 200) {
        // A non-200 status shows the list-failure text, then the message Catalogue takes from the
        // body.
        failWith({Catalogue::educationListFailedText(), Catalogue::messageBody(body)});
        return;
    }
    // Items are keyed by their slug. Each name becomes a popup row whose data is that key, and OK
    // later puts the key in the row's second cell.
    const std::optional<QList<Catalogue::Item>> items = Catalogue::parse(body, Catalogue::KeyMember::Slug);
    if (!items) {
        failWith({Catalogue::educationListFailedText()});
        return;
    }
    for (const Catalogue::Item &item : *items)
        mPopupMenu1->addItem(item.name, item.key);
    // An empty list leaves no selection (-1), yet OK is still enabled and then only closes.
    mPopupMenu1->setCurrentIndex(mPopupMenu1->count() > 0 ? 0 : -1);
    mPopupMenu1->setEnabled(true);
    mPushButton2->setEnabled(true);
    mProgressWheel1->hide();
}

void VideoSelectorWindow::GetZEKUList_Error(const QString &reason)
{
    mGetZEKUList = nullptr;
    if (!isClosing())
        Catalogue::requestFailed(this, reason);
}

void VideoSelectorWindow::PushButton1_Action() { Sheet::PushButton1_Action(mPushButton1); }

void VideoSelectorWindow::PushButton2_Action()
{
    // An empty catalogue leaves nothing to add: OK only closes.
    const int index = mPopupMenu1->currentIndex();
    // The cells are the kind, the item's key, an empty cell, the item's name and "100".
    if (index >= 0)
        emit rowChosen({mVariant.kind, mPopupMenu1->itemData(index).toString(), QString(),
                        mPopupMenu1->itemText(index), QStringLiteral("100")});
    close();
}

// Deleting aborts the request; when the request is null, delete does nothing.
void VideoSelectorWindow::Event_Closing() { delete mGetZEKUList.data(); }
