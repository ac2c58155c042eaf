/*
 * Runs the promotion picker as a chain of requests. Event_Open fetches the categories; their
 * arrival fills the popup and selects its first entry, and each category change fetches that
 * category's videos into the table. A selection change drops any preview and shows the play mark.
 * A click in the preview box embeds a ZEKUContainer over the box that plays the selected slug.
 * Both requests sit in QPointers that their handlers empty first, and each handler stops once the
 * picker is closing, so Event_Closing can abort whatever is still out.
 */
#include "ChooseMarketingWindow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "Catalogue.h"
#include "PickerControls.h"
#include "Sheet.h"
#include "base/ProgressWheel.h"
#include "base/Images.h"
#include "base/Val.h"
#include "platform/Http.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "base/Canvas.h"
#include "playback/SegmentSource.h"

namespace {
// The preview box is given in window coordinates. The play image sits inside it, so its rectangle
// is shifted by the box's corner: (509,161) becomes (191,93).
const QRect kPreviewBox(318, 68, 446, 250);
const QRect kPlayButtonImage(509, 161, 64, 64);

// The video list: one row selected at a time, and a selection the user
// cannot take away once made (a click always selects the row under it).
class VideoList : public QTableWidget
{
public:
    explicit VideoList(QWidget *parent) : QTableWidget(0, 2, parent) {}

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        // A click below the last row changes nothing, instead of clearing the selection.
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        const QItemSelectionModel::SelectionFlags flags = QTableWidget::selectionCommand(index, event);
        // A Ctrl-click on the selected row would deselect it; that deselect or toggle is turned
        // into selecting that row alone.
        if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        return flags;
    }
};
} // namespace

ChooseMarketingWindow::ChooseMarketingWindow(QWidget *parent)
    : PickerWindow(QStringLiteral("Marketing Video Selector"), QSize(kWidth, kHeight), parent)
{
    CreateControls();
}

// Only the reference is dropped here; the preview itself was closed by Event_Closing through
// dropPreview.
ChooseMarketingWindow::~ChooseMarketingWindow() { ZEKUPlayer = nullptr; }

void ChooseMarketingWindow::CreateControls()
{
    mPushButton1 = PickerControls::button(this, "PushButton1", QStringLiteral("Cancel"), QRect(36, 330, 80, 20));

    mPushButton2 = PickerControls::button(this, "PushButton2", QStringLiteral("OK"), QRect(684, 330, 80, 20));
    mPushButton2->setDefault(true);
    // OK stays off until a video list has arrived.
    mPushButton2->setEnabled(false);

    mPopupMenu1 = PickerControls::popupMenu(this, "PopupMenu1", QRect(36, 68, 270, 20));

    mLabel1 = PickerControls::label(this, "Label1", QStringLiteral("Category:"), QRect(36, 36, 113, 20));

    mProgressWheel1 = PickerControls::progressWheel(this, "ProgressWheel1", QRect(290, 40, 16, 16));

    mLabel2 = PickerControls::label(this, "Label2", QStringLiteral("Preview:"), QRect(318, 36, 209, 20));

    mListbox1 = new VideoList(this);
    mListbox1->setObjectName(QStringLiteral("Listbox1"));
    mListbox1->setGeometry(36, 100, 270, 218);
    // The list stays off until its first video list is in place.
    mListbox1->setEnabled(false);
    // Column 0 (the slug) takes no width; column 1 (the name) the rest.
    mListbox1->setColumnHidden(0, true);
    mListbox1->horizontalHeader()->hide();
    mListbox1->horizontalHeader()->setStretchLastSection(true);
    mListbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mListbox1->verticalHeader()->hide();
    mListbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    mListbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    mListbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mListbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mListbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListbox1->setDragEnabled(false);
    mListbox1->setDragDropMode(QAbstractItemView::NoDragDrop);
    mListbox1->setShowGrid(false);
    mListbox1->setWordWrap(false);
    mListbox1->setFrameShape(QFrame::StyledPanel);

    mPreviewBox = new Canvas(this);
    mPreviewBox->setObjectName(QStringLiteral("PreviewBox"));
    mPreviewBox->setGeometry(kPreviewBox);

    mPlayButtonImage = new Canvas(mPreviewBox);
    mPlayButtonImage->setObjectName(QStringLiteral("PlayButtonImage"));
    mPlayButtonImage->setBackdrop(Images::PlayButton());
    mPlayButtonImage->setGeometry(kPlayButtonImage.translated(-kPreviewBox.topLeft()));
    // Clicks pass through the image to the preview box, whose MouseDown starts the preview.
    mPlayButtonImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    // It is shown by Listbox1_Change only while a row is selected.
    mPlayButtonImage->hide();

    setTabOrder(mPushButton1, mPushButton2);
    setTabOrder(mPushButton2, mPopupMenu1);
    setTabOrder(mPopupMenu1, mListbox1);

    connect(mPushButton1, &QPushButton::clicked, this, &ChooseMarketingWindow::PushButton1_Action);
    connect(mPushButton2, &QPushButton::clicked, this, &ChooseMarketingWindow::PushButton2_Action);
    connect(mPopupMenu1, &QComboBox::currentIndexChanged, this, &ChooseMarketingWindow::PopupMenu1_Change);
    connect(mListbox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChooseMarketingWindow::Listbox1_Change);
    // The lambda drops PreviewBox_MouseDown's bool result, which the signal does not take.
    connect(mPreviewBox, &Canvas::MouseDown, this, [this] { PreviewBox_MouseDown(); });
    connect(mPreviewBox, &Canvas::Paint, this, &ChooseMarketingWindow::PreviewBox_Paint);
}

int ChooseMarketingWindow::ListIndex() const
{
    const QModelIndexList rows = mListbox1->selectionModel()->selectedRows();
    // Single selection of whole rows means at most one selected row, so the first one is the
    // selection.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ChooseMarketingWindow::Event_Open()
{
    // The request is a child of the picker; mGetCategoryList holds it only while it is out.
    HttpRequest *request = Catalogue::send(this, QStringLiteral("/api/list-marketing"));
    mGetCategoryList = request;
    connect(request, &HttpRequest::answered, this, &ChooseMarketingWindow::GetCategoryList_ContentReceived);
    connect(request, &HttpRequest::failed, this, &ChooseMarketingWindow::GetCategoryList_Error);
}

void ChooseMarketingWindow::GetCategoryList_ContentReceived(int status, const QByteArray &body)
{
    // The holder is emptied first, so Event_Closing no longer deletes a request that has already
    // answered.
    mGetCategoryList = nullptr;
    if (isClosing())
        return;
    const std::optional<QList<Catalogue::Item>> categories =
        status == 200 ? Catalogue::parse(body, Catalogue::KeyMember::Id) : std::nullopt;
    if (!categories) {
        failWith({Catalogue::categoryListFailedText()});
        return;
    }
    {
        // Every row and tag is in place before the first selection, so the
        // first video list always belongs to "Added Recently".
        const QSignalBlocker quiet(mPopupMenu1);
        // The fixed first entry carries the tag "0", which PopupMenu1_Change turns into the
        // "latest" list.
        mPopupMenu1->addItem(QStringLiteral("Added Recently"), QStringLiteral("0"));
        for (const Catalogue::Item &category : *categories)
            mPopupMenu1->addItem(category.name, category.key);
        // addItem on an empty combo box makes its first item current. Going back to -1 makes the
        // setCurrentIndex(0) below a real change, so currentIndexChanged fires once and loads the
        // first list.
        mPopupMenu1->setCurrentIndex(-1);
    }
    // The menu is enabled before the change, which then disables it again while the list loads.
    mPopupMenu1->setEnabled(true);
    mPopupMenu1->setCurrentIndex(0);
}

void ChooseMarketingWindow::GetCategoryList_Error(const QString &reason)
{
    mGetCategoryList = nullptr;
    if (!isClosing())
        Catalogue::requestFailed(this, reason);
}

void ChooseMarketingWindow::PopupMenu1_Change()
{
    if (isClosing())
        return;
    const QString tag = mPopupMenu1->itemData(mPopupMenu1->currentIndex()).toString();
    // Val reads the tag: "12" gives 12 and the path ".../list-marketing/12"; "0" and any
    // non-numeric tag give 0 and the latest list. A negative tag returns here and leaves every
    // control as it was.
    const double value = Val(tag);
    QString path;
    if (value > 0)
        path = QStringLiteral("/api/list-marketing/") + Catalogue::pathSegment(tag);
    else if (value == 0)
        path = QStringLiteral("/api/list-marketing/latest");
    else
        return;
    mProgressWheel1->show();
    mPushButton2->setEnabled(false);
    mListbox1->setEnabled(false);
    mPopupMenu1->setEnabled(false);
    // The old rows go before the new request, so none of them can be chosen while the next list
    // loads.
    deleteAllVideoRows();
    // One request at a time on this connection.
    delete mGetVideoList.data();
    HttpRequest *request = Catalogue::send(this, path);
    mGetVideoList = request;
    connect(request, &HttpRequest::answered, this, &ChooseMarketingWindow::GetVideoList_ContentReceived);
    connect(request, &HttpRequest::failed, this, &ChooseMarketingWindow::GetVideoList_Error);
}

void ChooseMarketingWindow::deleteAllVideoRows()
{
    // The selection is noted before the rows go, because afterwards ListIndex is always -1.
    const bool hadSelection = ListIndex() >= 0;
    {
        // With signals blocked, clearing and removing rows cannot call Listbox1_Change twice. It
        // is called once below, and only when a row had been selected.
        const QSignalBlocker quiet(mListbox1->selectionModel());
        mListbox1->clearSelection();
        mListbox1->setRowCount(0);
    }
    if (hadSelection)
        Listbox1_Change();
}

void ChooseMarketingWindow::GetVideoList_ContentReceived(int status, const QByteArray &body)
{
    mGetVideoList = nullptr;
    if (isClosing())
        return;
    const std::optional<QList<Catalogue::Item>> videos =
        status == 200 ? Catalogue::parse(body, Catalogue::KeyMember::Slug) : std::nullopt;
    if (!videos) {
        failWith({Catalogue::videoListFailedText()});
        return;
    }
    // All rows exist before they are filled: column 0 takes the slug and column 1 the shown name.
    mListbox1->setRowCount(int(videos->size()));
    for (int row = 0; row < videos->size(); ++row) {
        const Catalogue::Item &video = videos->at(row);
        mListbox1->setItem(row, 0, new QTableWidgetItem(video.key.toString()));
        mListbox1->setItem(row, 1, new QTableWidgetItem(video.name));
    }
    mListbox1->setEnabled(true);
    mPopupMenu1->setEnabled(true);
    // OK is enabled even for an empty list; PushButton2_Action then finds no row and only closes.
    mPushButton2->setEnabled(true);
    // An empty list has no row 0: nothing is selected.
    if (mListbox1->rowCount() > 0)
        mListbox1->selectRow(0);
    mProgressWheel1->hide();
}

void ChooseMarketingWindow::GetVideoList_Error(const QString &reason)
{
    mGetVideoList = nullptr;
    if (!isClosing())
        Catalogue::requestFailed(this, reason);
}

void ChooseMarketingWindow::dropPreview(bool stopFirst)
{
    // The holder is emptied before Close, so if the segmentEnded handler runs during Close it
    // finds no preview to close a second time.
    ZEKUContainer *preview = ZEKUPlayer.data();
    ZEKUPlayer = nullptr;
    if (!preview || preview->isClosed())
        return;
    // MoviePlayer1 may be null; only an existing player is stopped.
    if (stopFirst && preview->MoviePlayer1())
        preview->MoviePlayer1()->stop();
    preview->Close();
}

void ChooseMarketingWindow::Listbox1_Change()
{
    // A new selection stops the playing preview first; a click in the box only closes the old one
    // before starting another.
    dropPreview(true);
    mPlayButtonImage->setVisible(ListIndex() >= 0);
    // Repaints at once so the box turns black or grey with the new selection.
    mPreviewBox->repaint();
}

bool ChooseMarketingWindow::PreviewBox_MouseDown()
{
    dropPreview(false);
    const int row = ListIndex();
    // With no selected row, or while closing, the box click starts nothing.
    if (row < 0 || isClosing())
        return false;
    auto *preview = new ZEKUContainer;
    ZEKUPlayer = preview;
    preview->IsPreview = true;
    preview->Marketing = true;
    // A preview that ends acts on this picker's holder only.
    connect(preview, &PlayerContainer::segmentEnded, this, [this](bool clearHolder) {
        if (ZEKUPlayer)
            ZEKUPlayer->Close();
        if (clearHolder)
            ZEKUPlayer = nullptr;
    });
    const QRect box = mPreviewBox->geometry();
    // The preview covers the preview box exactly, in the picker's coordinates.
    preview->EmbedWithin(this, box.left(), box.top(), box.width(), box.height());
    // A missing cell gives an empty video id rather than a null dereference.
    preview->VideoID = mListbox1->item(row, 0) ? mListbox1->item(row, 0)->text() : QString();
    preview->Volume = 100;
    preview->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    // The result is always false.
    return false;
}

void ChooseMarketingWindow::PreviewBox_Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The box is black while a row is selected and dark grey (0x111111) while none is.
    painter.fillRect(QRect(QPoint(0, 0), mPreviewBox->size()), ListIndex() >= 0 ? QColor(QRgb(0x000000)) : QColor(QRgb(0x111111)));
}

void ChooseMarketingWindow::PushButton1_Action() { Sheet::PushButton1_Action(mPushButton1); }

void ChooseMarketingWindow::PushButton2_Action()
{
    const int row = ListIndex();
    // With no row selected nothing is emitted, but the picker still closes. The row is: kind,
    // slug, an empty field, the shown name, and volume "100".
    if (row >= 0)
        emit rowChosen({kindText(SegmentKind::Service), mListbox1->item(row, 0)->text(), QString(), mListbox1->item(row, 1)->text(),
                        QStringLiteral("100")});
    close();
}

void ChooseMarketingWindow::Event_Closing()
{
    // Deleting aborts a request still out; a holder already emptied by its handler makes this a
    // no-op.
    delete mGetCategoryList.data();
    delete mGetVideoList.data();
    // The preview is embedded here and goes with the picker.
    dropPreview(false);
}
