#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "platform/Http.h"

class ProgressWheel;
class QComboBox;
class QLabel;
class QPushButton;

// The small picker of one service catalogue (patient education, greetings):
// it asks the service for its list at its opening, lists the names in a
// popup menu and on OK appends the chosen video as a playlist row, selects
// it and closes. Every failure says so and closes it. One window, built
// twice (ChooseZEKUWindow, ChooseGreetingWindow) with the differences below.
class VideoSelectorWindow : public QDialog
{
    Q_OBJECT
public:
    struct Variant {
        QString label; // the text of Label1
        QString path; // the catalogue's path on the service
        QString kind; // the kind cell of the row OK appends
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

    // The request has been sent (once per picker).
    bool requestSent() const { return mOpened; }

protected:
    VideoSelectorWindow(const Variant &variant, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void CreateControls();
    void Event_Open();
    // The picker is closing: the request still out is aborted and nothing
    // that arrives later acts on it.
    void closing();

    const Variant mVariant;
    QPushButton *mPushButton1 = nullptr;
    QLabel *mLabel1 = nullptr;
    QComboBox *mPopupMenu1 = nullptr;
    QPushButton *mPushButton2 = nullptr;
    QPointer<HttpRequest> mGetZEKUList;
    ProgressWheel *mProgressWheel1 = nullptr;
    bool mOpened = false;
    bool mClosing = false;
};
