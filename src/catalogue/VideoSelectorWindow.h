#pragma once

#include <QPointer>
#include <QString>

#include "PickerWindow.h"
#include "platform/Http.h"

class ProgressWheel;
class QComboBox;
class QLabel;
class QPushButton;

// The small picker of one service catalogue (patient education, greetings):
// it asks the service for its list at its opening, lists the names in a
// popup menu and on OK chooses the selected video as a playlist row
// (rowChosen) and closes. Every failure says so and closes it. One window, built
// twice (ChooseZEKUWindow, ChooseGreetingWindow) with the differences below.
class VideoSelectorWindow : public PickerWindow
{
    Q_OBJECT
public:
    struct Variant {
        QString label; // the text of Label1
        QString path; // the catalogue's path on the service
        QString kind; // the kind cell of the row OK chooses
    };

    static constexpr int kWidth = 342;
    static constexpr int kHeight = 156;

    // The controls, in creation order.
    QPushButton *PushButton1() const { return mPushButton1; }
    QLabel *Label1() const { return mLabel1; }
    QComboBox *PopupMenu1() const { return mPopupMenu1; }
    QPushButton *PushButton2() const { return mPushButton2; }
    // The catalogue request while it is out; null before and after.
    HttpRequest *GetZEKUList() const { return mGetZEKUList.data(); }
    ProgressWheel *ProgressWheel1() const { return mProgressWheel1; }

    void PushButton1_Action();
    void PushButton2_Action();
    void GetZEKUList_ContentReceived(int status, const QByteArray &body);
    void GetZEKUList_Error(const QString &reason);

protected:
    VideoSelectorWindow(const Variant &variant, QWidget *parent);

    void Event_Open() override;
    // The request still out is aborted.
    void Event_Closing() override;

private:
    void CreateControls();

    const Variant mVariant;
    QPushButton *mPushButton1 = nullptr;
    QLabel *mLabel1 = nullptr;
    QComboBox *mPopupMenu1 = nullptr;
    QPushButton *mPushButton2 = nullptr;
    QPointer<HttpRequest> mGetZEKUList;
    ProgressWheel *mProgressWheel1 = nullptr;
};
