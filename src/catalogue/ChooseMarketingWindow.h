#pragma once

#include <QPointer>

#include "playback/ZEKUContainer.h"

class Canvas;
#include "PickerWindow.h"
#include "platform/Http.h"

class ProgressWheel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The promotion picker: the service's marketing categories in a popup menu
// headed by "Added Recently", the videos of the chosen category in a list, a
// preview of the selected video in the box beside it, and OK that chooses
// the selected video as a playlist row of kind "3" (rowChosen) and closes.
class ChooseMarketingWindow : public PickerWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 386;

    explicit ChooseMarketingWindow(QWidget *parent = nullptr);
    ~ChooseMarketingWindow() override;

    // The preview embedded over the preview box, or null.
    QPointer<ZEKUContainer> ZEKUPlayer;

    // The controls, in creation order. The two connections are the requests
    // while they are out (null before and after).
    QPushButton *PushButton1() const { return mPushButton1; }
    QPushButton *PushButton2() const { return mPushButton2; }
    HttpRequest *GetCategoryList() const { return mGetCategoryList.data(); }
    QComboBox *PopupMenu1() const { return mPopupMenu1; }
    QLabel *Label1() const { return mLabel1; }
    ProgressWheel *ProgressWheel1() const { return mProgressWheel1; }
    QLabel *Label2() const { return mLabel2; }
    QTableWidget *Listbox1() const { return mListbox1; }
    HttpRequest *GetVideoList() const { return mGetVideoList.data(); }
    Canvas *PreviewBox() const { return mPreviewBox; }
    Canvas *PlayButtonImage() const { return mPlayButtonImage; }

    // The selected row of the video list, -1 when none.
    int ListIndex() const;

    void PushButton1_Action();
    void PushButton2_Action();
    void GetCategoryList_ContentReceived(int status, const QByteArray &body);
    void GetCategoryList_Error(const QString &reason);
    void PopupMenu1_Change();
    void Listbox1_Change();
    void GetVideoList_ContentReceived(int status, const QByteArray &body);
    void GetVideoList_Error(const QString &reason);
    bool PreviewBox_MouseDown();
    void PreviewBox_Paint(QPainter &painter);

protected:
    void Event_Open() override;
    // The requests still out are aborted and the preview goes with the
    // picker.
    void Event_Closing() override;

private:
    void CreateControls();
    // Removes every row of the video list; a selection that goes with them
    // is a selection change.
    void deleteAllVideoRows();
    // Drops the preview: stops its player (when asked), closes it, lets go.
    void dropPreview(bool stopFirst);

    QPushButton *mPushButton1 = nullptr;
    QPushButton *mPushButton2 = nullptr;
    QPointer<HttpRequest> mGetCategoryList;
    QComboBox *mPopupMenu1 = nullptr;
    QLabel *mLabel1 = nullptr;
    ProgressWheel *mProgressWheel1 = nullptr;
    QLabel *mLabel2 = nullptr;
    QTableWidget *mListbox1 = nullptr;
    QPointer<HttpRequest> mGetVideoList;
    Canvas *mPreviewBox = nullptr;
    Canvas *mPlayButtonImage = nullptr;
};
