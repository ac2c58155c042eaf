/*
 * Builds the main window of the playlist editor and ties its controls to the playlist, the preview
 * and the backdrop. The constructor creates every control, lays the controls out with edge anchors
 * followed by the proportional ResizeLayout, then restores the stored geometry and playlist. The
 * list model is wired so any change of the rows is stored on the next event-loop pass. Selecting a
 * row drives the preview box and the volume slider. The Play button and the autoplay timer hide
 * this window behind a backdrop that reads the list live. Timers poll for documents to open, check
 * for updates hourly and gate list reordering.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "AddPlaylistItemButton.h"
#include "base/Canvas.h"
#include "CheckForUpdates.h"
#include "PlaylistFiles.h"
#include "PreviewCanvas.h"
#include "SegmentList.h"
#include "SegmentListModel.h"
#include "SegmentPreview.h"
#include "base/Labels.h"
#include "base/Val.h"
#include "base/ProgramState.h"
#include "base/Version.h"
#include "base/FileTypes.h"
#include "base/Images.h"
#include "base/MainMenuBar.h"
#include "base/ModernPreferences.h"
#include "base/WindowsLaunchMenu.h"
#include "platform/AnchorLayout.h"
#include "platform/Dialogs.h"
#include "platform/ModeTimer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "platform/WindowPlacement.h"
#include "playback/BackdropWindow.h"
#include "playback/SegmentSource.h"

namespace {
// Both colours are near-white (254, 255, 255); the window colour shows wherever the background
// picture does not paint.
const QColor kWindowColour(0xFE, 0xFF, 0xFF);
const QColor kLabelColour(0xFE, 0xFF, 0xFF);

using ModernPreferences::Key;

ModernPreferences::Prefs *prefs() { return ModernPreferences::Preferences(); }

// A stored switch is on only when it holds the JSON value true; any other
// value (the text "no", a number) counts as absent.
bool storedTrue(Key key) { return prefs() && prefs()->GetBool(key).value_or(false); }

// A stored window coordinate: a whole number within what a window can take.
// Anything else (a text, a fraction, 1e12, 2147483648, 16777216) counts as
// absent.
std::optional<int> storedCoordinate(Key key)
{
    const std::optional<int> value = prefs() ? prefs()->GetInt(key) : std::nullopt;
    // QWIDGETSIZE_MAX is the largest size a widget takes; positions beyond it on either side are
    // refused.
    if (!value || *value > QWIDGETSIZE_MAX || *value < -QWIDGETSIZE_MAX)
        return std::nullopt;
    return value;
}

void store(Key key, const QVariant &value)
{
    if (prefs())
        prefs()->Set(key, value);
}

// Truncates toward zero: 451.5 gives 451, and -0.5 gives 0.
int truncated(double value) { return int(std::trunc(value)); }
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent),
      // The preview is the window's first child: it goes first, before the
      // controls its previews play on.
      mPreview(new SegmentPreview(this)), FilePlayer(mPreview->FilePlayer), ZEKUPlayer(mPreview->ZEKUPlayer),
      YouTubePlayer(mPreview->YouTubePlayer), mFiles(new PlaylistFiles(this))
{
    // The application's menu bar comes first, then the window's properties.
    setMenuBar(MainMenuBar::instance());
    setWindowTitle(QStringLiteral("KestrovaTV"));

    auto *content = new Canvas(this);
    content->setObjectName(QStringLiteral("MainWindowContent"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, kWindowColour);
    content->setPalette(palette);
    // The background picture is stretched over the whole content at any size. Until Event_Open
    // sets winBG, only the window colour shows.
    connect(content, &Canvas::Paint, this, [this](QPainter &painter) {
        if (!winBG.isNull())
            painter.drawPixmap(QRect(0, 0, mContent->width(), mContent->height()), winBG, winBG.rect());
    });
    // The content cannot shrink below the design size the controls were placed for.
    content->setMinimumSize(kDesignWidth, kDesignHeight);
    content->setMaximumSize(32000, 32000);
    content->resize(kDesignWidth, kDesignHeight);
    mContent = content;
    setCentralWidget(mContent);

    // The anchored controls keep their distances to the edges they are tied
    // to; then the proportional layout runs. The sidebar is stretched with
    // the window; its own controls are tied to its left and top edges.
    mAnchors = new AnchorLayout(mContent, QSize(kDesignWidth, kDesignHeight));
    CreateControls();
    connect(mAnchors, &AnchorLayout::laidOut, this, &MainWindow::ResizeLayout);
    mAnchors->activate();
    // The menu bar's height is added so the content, not the whole window, gets the design size.
    // With a native or hidden bar, chromeHeight is 0.
    resize(kDesignWidth, kDesignHeight + chromeHeight());

    // Every change of the rows is stored soon, not only at the next change
    // of the selection, so a power cut loses at most the last moment.
    mStoreTimer = new QTimer(this);
    // A zero-interval single shot gathers every model signal raised in one pass, such as a removal
    // followed by a layout change, into a single store.
    mStoreTimer->setSingleShot(true);
    mStoreTimer->setInterval(0);
    connect(mStoreTimer, &QTimer::timeout, this, &MainWindow::storePlaylist);
    SegmentListModel *model = mSegmentsList->segmentModel();
    auto storeSoon = [this] { mStoreTimer->start(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, storeSoon);
    connect(model, &QAbstractItemModel::rowsRemoved, this, storeSoon);
    connect(model, &QAbstractItemModel::dataChanged, this, storeSoon);
    connect(model, &QAbstractItemModel::layoutChanged, this, storeSoon);
    connect(model, &QAbstractItemModel::modelReset, this, storeSoon);

    // The volume a YouTube preview's page was set to goes into the selected row.
    connect(mPreview, &SegmentPreview::volumeReported, this, [this](const QString &volume) {
        // With no row selected (-1), the reported volume is dropped.
        const int index = mSegmentsList->ListIndex();
        if (index != -1)
            mSegmentsList->setCell(index, SegmentColumn::Volume, volume);
    });
    connect(mFiles, &PlaylistFiles::playlistRead, this, [this](const QString &text, bool replaceRows) {
        // Only a read that asks to replace clears the rows before the text goes in.
        if (replaceRows)
            mSegmentsList->RemoveAllRows();
        mSegmentsList->setText(text);
    });
    // After every reading of a file, whether it could be read or not.
    connect(mFiles, &PlaylistFiles::loadEnded, this, &MainWindow::cleanUpEmptyKindRows);

    AddMenuHandlers();

    // The controls' open steps, then the window's.
    SegmentsList_Open();
    // Replaces the placeholder text given to the label in CreateControls.
    mVersionLabel->setText(Version::versionText());
    Event_Open();
}

MainWindow::~MainWindow()
{
    // The controls go after this destructor has run: the signals they raise
    // on the way out (a list losing the focus) must not reach the window.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    // Removed here so the list, destroyed later as a child, filters no further events through a
    // window that is being torn down.
    mSegmentsList->removeEventFilter(this);
    // The application's menu bar outlives the window, with the application's
    // own bindings; the window's bindings end with it.
    if (QWidget *bar = menuWidget(); bar == MainMenuBar::instance())
        bar->setParent(nullptr);
}

void MainWindow::CreateControls()
{
    // The sidebar is 250 by 600 and tied to the left, top and bottom, so only its height follows
    // the window. Its children are placed in content coordinates through setWindowPos.
    mPurpleSidebarCanvas = new Canvas(mContent);
    mPurpleSidebarCanvas->setObjectName(QStringLiteral("PurpleSidebarCanvas"));
    mPurpleSidebarCanvas->setGeometry(0, 0, 250, 600);
    anchor(mPurpleSidebarCanvas, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);

    mCanvas1 = new Canvas(mPurpleSidebarCanvas);
    mCanvas1->setObjectName(QStringLiteral("Canvas1"));
    mCanvas1->setBackdrop(Images::KestrovaLogo());
    setWindowPos(mCanvas1, 23, 20);
    mCanvas1->resize(212, 36);
    connect(mCanvas1, &Canvas::MouseDown, this,
            [this](const QPoint &, Qt::KeyboardModifiers modifiers) { Canvas1_MouseDown(modifiers); });

    mCanvas2 = new Canvas(mPurpleSidebarCanvas);
    mCanvas2->setObjectName(QStringLiteral("Canvas2"));
    mCanvas2->setBackdrop(Images::CreateYourOwn());
    setWindowPos(mCanvas2, 26, 89);
    mCanvas2->resize(169, 58);

    // Left 267 is the edge from which ResizeLayout splits the remaining width between the list and
    // the preview box.
    mSegmentsList = new SegmentList(mContent);
    mSegmentsList->setObjectName(QStringLiteral("SegmentsList"));
    mSegmentsList->setGeometry(267, 34, 376, 546);
    anchor(mSegmentsList, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    connect(mSegmentsList, &SegmentList::Change, this, &MainWindow::SegmentsList_Change);
    connect(mSegmentsList, &SegmentList::GotFocus, this, &MainWindow::SegmentsList_GotFocus);
    connect(mSegmentsList, &SegmentList::LostFocus, this, &MainWindow::SegmentsList_LostFocus);
    // Its keys reach the window first (SegmentsList_KeyDown).
    mSegmentsList->installEventFilter(this);
    connect(mSegmentsList, &SegmentList::DropObject, this, &MainWindow::SegmentsList_DropObject);

    mPlayButton = new QPushButton(mContent);
    mPlayButton->setObjectName(QStringLiteral("PlayButton"));
    const QPixmap playIcon = Images::playButtonGreen();
    mPlayButton->setIcon(QIcon(playIcon));
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so a 64-pixel image at
    // ratio 2 shows as a 32-point icon.
    if (!playIcon.isNull())
        mPlayButton->setIconSize(playIcon.deviceIndependentSize().toSize());
    mPlayButton->setGeometry(1148, 548, 32, 32);
    anchor(mPlayButton, Qt::RightEdge | Qt::BottomEdge);
    connect(mPlayButton, &QPushButton::clicked, this, &MainWindow::PlayButton_Action);

    mCheckBox1 = new QCheckBox(mContent);
    mCheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    mCheckBox1->setGeometry(979, 554, 19, 20);
    anchor(mCheckBox1, Qt::RightEdge | Qt::BottomEdge);
    connect(mCheckBox1, &QCheckBox::toggled, this, &MainWindow::CheckBox1_Action);

    // Off until Event_Open finds autoplay stored; a single shot 1000 ms later then opens the
    // backdrop.
    mAutoplayTimer = new ModeTimer(this, 1000, ModeTimer::Off);
    mAutoplayTimer->setObjectName(QStringLiteral("AutoplayTimer"));
    connect(mAutoplayTimer, &ModeTimer::action, this, &MainWindow::AutoplayTimer_Action);

    mLabel3 = Labels::make(mContent, "Label3", QStringLiteral("Start Automatically"), QRect(1002, 554, 126, 20),
                           kLabelColour);
    anchor(mLabel3, Qt::RightEdge | Qt::BottomEdge);

    mVersionLabel = Labels::make(mContent, "VersionLabel", QStringLiteral("0.0.0 build 0"), QRect(16, 578, 180, 20),
                                 kLabelColour);
    anchor(mVersionLabel, Qt::LeftEdge | Qt::BottomEdge);

    mVolumeSlider = new QSlider(Qt::Horizontal, mContent);
    mVolumeSlider->setObjectName(QStringLiteral("VolumeSlider"));
    mVolumeSlider->setRange(0, 100);
    mVolumeSlider->setValue(100);
    mVolumeSlider->setSingleStep(1);
    mVolumeSlider->setPageStep(25);
    mVolumeSlider->setTickPosition(QSlider::NoTicks);
    mVolumeSlider->setTracking(true);
    mVolumeSlider->setGeometry(1080, 328, 100, 23);
    // Hidden until a row whose kind has a volume is selected. ResizeLayout keeps it 10 px below
    // the preview box.
    mVolumeSlider->hide();
    anchor(mVolumeSlider, Qt::RightEdge | Qt::BottomEdge);
    connect(mVolumeSlider, &QSlider::valueChanged, this, &MainWindow::VolumeSlider_ValueChanged);

    mVolumeLabel = Labels::make(mContent, "VolumeLabel", QStringLiteral("Volume"), QRect(1012, 325, 61, 20),
                                kLabelColour, Qt::AlignRight);
    mVolumeLabel->hide();
    anchor(mVolumeLabel, Qt::RightEdge | Qt::BottomEdge);

    mPreviewBox = new PreviewCanvas(mContent);
    mPreviewBox->setObjectName(QStringLiteral("PreviewBox"));
    mPreviewBox->setGeometry(855, 34, 325, 182);
    anchor(mPreviewBox, Qt::TopEdge | Qt::RightEdge);
    connect(mPreviewBox, &Canvas::MouseDown, this, [this] { PreviewBox_MouseDown(); });

    mPlayButtonImage = new Canvas(mPreviewBox);
    mPlayButtonImage->setObjectName(QStringLiteral("PlayButtonImage"));
    mPlayButtonImage->setBackdrop(Images::PlayButton());
    // A press on the play picture is a press on the preview box.
    mPlayButtonImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Given in content coordinates; setWindowPos subtracts the preview box's position because the
    // picture is the box's child. ResizeLayout later centres it in the box.
    setWindowPos(mPlayButtonImage, 985, 93);
    mPlayButtonImage->resize(64, 64);
    mPlayButtonImage->hide();

    // 333 ms after the list gains the focus, reordering is allowed. Losing the focus earlier stops
    // this timer.
    mAllowReorderTimer = new ModeTimer(this, 333, ModeTimer::Off);
    mAllowReorderTimer->setObjectName(QStringLiteral("AllowReorderTimer"));
    connect(mAllowReorderTimer, &ModeTimer::action, this, &MainWindow::AllowReorderTimer_Action);

    // Runs from the start, every 100 ms, polling ProgramState for a document to open.
    mOpenFileHandlerTimer = new ModeTimer(this, 100, ModeTimer::Multiple);
    mOpenFileHandlerTimer->setObjectName(QStringLiteral("OpenFileHandlerTimer"));
    connect(mOpenFileHandlerTimer, &ModeTimer::action, this, &MainWindow::OpenFileHandlerTimer_Action);

    mUpdateLabel = Labels::make(mContent, "UpdateLabel", QStringLiteral("A new KestrovaTV update is available!"),
                                QRect(16, 521, 234, 20), QColor(0, 0, 0));
    mUpdateLabel->hide();
    anchor(mUpdateLabel, Qt::LeftEdge | Qt::BottomEdge);

    mUpdateButton = new QPushButton(QStringLiteral("Download"), mContent);
    mUpdateButton->setObjectName(QStringLiteral("UpdateButton"));
    mUpdateButton->setGeometry(16, 547, 100, 21);
    mUpdateButton->hide();
    anchor(mUpdateButton, Qt::LeftEdge | Qt::BottomEdge);
    connect(mUpdateButton, &QPushButton::clicked, this, &MainWindow::UpdateButton_Action);

    // 3600000 ms is one hour; each tick starts a fresh CheckForUpdates.
    mCheckForUpdatesTimer = new ModeTimer(this, 3600000, ModeTimer::Multiple);
    mCheckForUpdatesTimer->setObjectName(QStringLiteral("CheckForUpdatesTimer"));
    connect(mCheckForUpdatesTimer, &ModeTimer::action, this, &MainWindow::CheckForUpdatesTimer_Action);

    mUpdateIcon = new Canvas(mContent);
    mUpdateIcon->setObjectName(QStringLiteral("UpdateIcon"));
    mUpdateIcon->setBackdrop(Images::warningImage());
    mUpdateIcon->setGeometry(16, 488, 32, 32);
    mUpdateIcon->hide();
    anchor(mUpdateIcon, Qt::LeftEdge | Qt::BottomEdge);

    // Each entry names the member to fill, the object name, the top in content coordinates and the
    // function that builds the picture. The tops are not in table order; the greeting button sits
    // highest, at 152.
    struct AddButton {
        AddPlaylistItemButton **button;
        const char *name;
        int top;
        QPixmap (*picture)();
    };
    const AddButton buttons[] = {
        {&mAddEducationButton, "AddEducationButton", 192, &Images::AddPatientEducation},
        {&mAddGreetingButton, "AddGreetingButton", 152, &Images::AddGreetings},
        {&mAddMarketingButton, "AddMarketingButton", 232, &Images::AddPromotion},
        {&mAddYouTubeButton, "AddYouTubeButton", 272, &Images::AddYouTubeVideo},
        {&mAddFileButton, "AddFileButton", 312, &Images::AddYourOwnVideos},
    };
    for (const AddButton &entry : buttons) {
        auto *button = new AddPlaylistItemButton(mContent);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setGeometry(0, entry.top, 264, 40);
        anchor(button, Qt::LeftEdge | Qt::TopEdge);
        QPixmap (*picture)() = entry.picture;
        // The picture is built at the button's first show, not here. The button is the
        // connection's context, so the connection ends with the button.
        connect(button, &AddPlaylistItemButton::Open, button, [button, picture] { button->setIcon(picture()); });
        *entry.button = button;
    }
    // The four picker buttons only raise pickerWanted on the shared hub; the file button opens a
    // file dialog here instead.
    connect(mAddGreetingButton, &AddPlaylistItemButton::MouseDown, this, [this] { AddGreeting(); });
    connect(mAddEducationButton, &AddPlaylistItemButton::MouseDown, this, [this] { AddZEKU(); });
    connect(mAddMarketingButton, &AddPlaylistItemButton::MouseDown, this, [this] { AddInfo(); });
    connect(mAddYouTubeButton, &AddPlaylistItemButton::MouseDown, this, [this] { AddYouTube(); });
    connect(mAddFileButton, &AddPlaylistItemButton::MouseDown, this, [this] { AddFile(); });

    mCanvas3 = new Canvas(mContent);
    mCanvas3->setObjectName(QStringLiteral("Canvas3"));
    mCanvas3->setBackdrop(Images::yourplaylist());
    mCanvas3->setGeometry(267, 2, 142, 30);
    anchor(mCanvas3, Qt::LeftEdge | Qt::TopEdge);

    mPreviewLabel = new Canvas(mContent);
    mPreviewLabel->setObjectName(QStringLiteral("PreviewLabel"));
    mPreviewLabel->setBackdrop(Images::previewvideo());
    mPreviewLabel->setGeometry(655, 2, 169, 30);
    anchor(mPreviewLabel, Qt::LeftEdge | Qt::TopEdge);

    mHelpCenterLabel = new Canvas(mContent);
    mHelpCenterLabel->setObjectName(QStringLiteral("HelpCenterLabel"));
    mHelpCenterLabel->setBackdrop(Images::helpcenter());
    mHelpCenterLabel->setGeometry(1038, 2, 142, 30);
    anchor(mHelpCenterLabel, Qt::TopEdge | Qt::RightEdge);
    connect(mHelpCenterLabel, &Canvas::MouseDown, this, [this] { HelpCenterLabel_MouseDown(); });

    // Keyboard order runs list, Play, the autoplay box, the slider, then Download; hidden controls
    // take no focus.
    setTabOrder(mSegmentsList, mPlayButton);
    setTabOrder(mPlayButton, mCheckBox1);
    setTabOrder(mCheckBox1, mVolumeSlider);
    setTabOrder(mVolumeSlider, mUpdateButton);
}

// ---- geometry -------------------------------------------------------------

void MainWindow::setWindowPos(QWidget *control, int left, int top)
{
    // Converts content coordinates into the parent's by subtracting each ancestor's position up to
    // mContent. Example: a picture inside the preview box at (855, 34), placed at content (985,
    // 93), moves to (130, 59) in the box.
    QPoint origin(0, 0);
    for (QWidget *p = control->parentWidget(); p && p != mContent; p = p->parentWidget())
        origin += p->pos();
    control->move(left - origin.x(), top - origin.y());
}

QRect MainWindow::windowRect(const QWidget *control) const
{
    // The reverse of setWindowPos: the control's own position plus every ancestor's up to mContent
    // gives its rectangle in content coordinates.
    QPoint origin = control->pos();
    for (QWidget *p = control->parentWidget(); p && p != mContent; p = p->parentWidget())
        origin += p->pos();
    return QRect(origin, control->size());
}

void MainWindow::anchor(QWidget *control, Qt::Edges edges)
{
    // Controls inside other controls keep their place in their parent.
    if (control->parentWidget() == mContent)
        mAnchors->anchor(control, edges);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the list are examined. A key that SegmentsList_KeyDown handles is
    // consumed and never reaches the list; every other key goes on as usual.
    if (watched == mSegmentsList && event->type() == QEvent::KeyPress &&
        SegmentsList_KeyDown(static_cast<QKeyEvent *>(event)->key())) {
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

int MainWindow::chromeHeight() const
{
    auto *bar = qobject_cast<QMenuBar *>(menuWidget());
    // A native menu bar sits outside the window and a hidden one takes no room, so both count as
    // 0.
    if (!bar || bar->isNativeMenuBar() || bar->isHidden())
        return 0;
    // The width asked for is never below the design width.
    const int w = qMax(width(), int(kDesignWidth));
    const int h = bar->hasHeightForWidth() ? bar->heightForWidth(w) : -1;
    // A bar with no height-for-width, or one that answers -1, falls back to its size hint.
    return h >= 0 ? h : bar->sizeHint().height();
}

int MainWindow::Left() const { return geometry().x(); }
int MainWindow::Top() const { return geometry().y(); }
int MainWindow::Width() const { return geometry().width(); }
// Height is the content's height: the menu bar's share is taken off here and added back in
// setBounds, so a stored height goes through a round trip unchanged.
int MainWindow::Height() const { return geometry().height() - chromeHeight(); }

void MainWindow::setBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height + chromeHeight());
}


void MainWindow::ResizeLayout()
{
    // The width to the right of the list's left edge is split into two halves, each less 15. With
    // a window 1200 wide and the list at 267, (1200 - 267) / 2 - 15 = 451.5, which truncates to
    // 451 for both the list and the box.
    const int w = width();
    const int listLeft = mSegmentsList->x();
    const int listWidth = truncated((w - listLeft) / 2.0 - 15);
    mSegmentsList->resize(listWidth, mSegmentsList->height());
    const int boxWidth = truncated((w - listLeft) / 2.0 - 15);
    // The box starts 10 px to the right of the list: 267 + 451 + 10 = 728 in that example.
    const int boxLeft = listLeft + listWidth + 10;
    const int boxTop = mPreviewBox->y();
    // The box height is 0.59 of its width: a width of 451 gives 266.
    const int boxHeight = truncated(boxWidth * 0.59);
    mPreviewBox->setGeometry(boxLeft, boxTop, boxWidth, boxHeight);
    // The slider and its label keep their own left positions and follow the box's bottom edge, 10
    // and 6 px below it.
    mVolumeSlider->move(mVolumeSlider->x(), boxTop + boxHeight + 10);
    mVolumeLabel->move(mVolumeLabel->x(), boxTop + boxHeight + 6);
    mPreviewLabel->move(boxLeft, mPreviewLabel->y());
    // The 64 by 64 play picture is centred in the box: on each axis, half the box size less 32.
    // With the box at (728, 34, 451, 266), it lands at (921, 135).
    setWindowPos(mPlayButtonImage, truncated(boxWidth / 2.0 - 32 + boxLeft), truncated(boxHeight / 2.0 - 32 + boxTop));
    // Every layout pass closes any open preview, with layoutOrder true.
    closePreviews(true);
}

// ---- opening, closing ------------------------------------------------------

void MainWindow::restoreGeometry()
{
    // Starts from the current bounds, so any of the four values that is missing keeps the present
    // one; applied records whether any stored value was used.
    bool applied = false;
    int top = Top(), left = Left(), width = Width(), height = Height();
    auto take = [&applied](Key key, int *coordinate) {
        // storedCoordinate gives no value for a text, a fraction or an out-of-range number, so
        // such an entry leaves its coordinate as it is.
        if (const std::optional<int> value = storedCoordinate(key)) {
            *coordinate = *value;
            applied = true;
        }
    };
    take(Key::WinTop, &top);
    take(Key::WinLeft, &left);
    take(Key::WinWidth, &width);
    take(Key::WinHeight, &height);
    // setBounds adds the menu bar's height, because stored heights are content heights.
    if (applied)
        setBounds(left, top, width, height);
    const bool maximize = storedTrue(Key::WinMaximized);

    // A position on a monitor that has since gone would leave the window
    // where nobody can see or reach it: such a position is not used. One
    // that sticks partly off the screens is moved onto the nearest one.
    bool offScreen = false;
    if (applied) {
        QList<QRect> screens;
        for (QScreen *screen : QGuiApplication::screens())
            screens << screen->geometry();
        const QRect outer = frameGeometry();
        // Having no screens at all also counts as off screen, since none_of over an empty list is
        // true.
        offScreen = std::none_of(screens.cbegin(), screens.cend(),
                                 [&outer](const QRect &screen) { return screen.intersects(outer); });
        // A window that overlaps some screen is shifted by the difference between
        // ontoNearestScreen's answer and its frame's top-left; only the position changes, never
        // the size.
        const QPoint onScreen = WindowPlacement::ontoNearestScreen(outer, screens);
        if (!offScreen && onScreen != outer.topLeft()) {
            const QPoint shift = onScreen - outer.topLeft();
            setBounds(Left() + shift.x(), Top() + shift.y(), Width(), Height());
        }
    }
    // A stored maximize counts as a restored position. With no coordinates stored, the window is
    // maximized where it stands instead of being placed at mainWindowOrigin.
    if (maximize)
        applied = true;
    // When nothing is stored, or the stored position lies on no screen, the window goes to
    // mainWindowOrigin on the primary screen at its current size. With no primary screen, it stays
    // where it is.
    if (!applied || offScreen) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QPoint origin = WindowPlacement::mainWindowOrigin(screen->geometry(), QSize(Width(), Height()));
            setBounds(origin.x(), origin.y(), Width(), Height());
        }
    }
    // Maximizing last leaves the restored bounds as the size the window returns to when it is no
    // longer maximized.
    if (maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::Event_Open()
{
    // The content's Paint handler draws this picture; update() asks for that repaint.
    winBG = Images::bluebg();
    mContent->update();
    // Geometry comes first and ResizeLayout after it, so the list and the preview box are sized
    // for the restored window.
    restoreGeometry();
    ResizeLayout();
    if (storedTrue(Key::Autoplay)) {
        mCheckBox1->setChecked(true);
        // A single shot 1000 ms later opens the backdrop with no press.
        mAutoplayTimer->setMode(ModeTimer::Single);
    }
    insertLaunchItem();
    // The first update check runs at once; the hourly timer makes the later ones.
    CheckForUpdate();
}

void MainWindow::insertLaunchItem()
{
    QMenu *file = FileMenu();
    // With no File menu (a menu widget that is not a MainMenuBar, or one without FileMenu), the
    // menu is left as it is.
    if (!file)
        return;
    auto *launch = new WindowsLaunchMenu(this);
    launch->setObjectName(QStringLiteral("aWindowsLaunchMenu"));
    launch->setText(QStringLiteral("Launch KestrovaTV on System Start"));
    // A separator carries no text: with one, the style draws a labelled
    // section instead of a line.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // The item starts checked when a run value is present.
    if (!WindowsLaunchMenu::RunValue().isEmpty())
        launch->setChecked(true);
    // actions().value(i, nullptr) gives nullptr past the end, and insertAction with nullptr
    // appends. With [A, B, C], the separator goes before C, then the launch item goes before C at
    // index 3: [A, B, separator, launch item, C].
    file->insertAction(file->actions().value(2, nullptr), separator);
    file->insertAction(file->actions().value(3, nullptr), launch);
    mLaunchItem = launch;
    mLaunchSeparator = separator;
}

QMenu *MainWindow::FileMenu() const
{
    // qobject_cast gives nullptr when the window's menu widget is absent or of another class.
    auto *bar = qobject_cast<MainMenuBar *>(menuWidget());
    return bar ? bar->menu(QStringLiteral("FileMenu")) : nullptr;
}

QAction *MainWindow::menuItem(const QString &name) const
{
    auto *bar = qobject_cast<MainMenuBar *>(menuWidget());
    return bar ? bar->item(name) : nullptr;
}

void MainWindow::AddMenuHandlers()
{
    MainMenuBar *bar = MainMenuBar::instance();
    // Export, import and sign-out are the menu items this window binds, each to one of its own
    // slots.
    connect(bar->item(QStringLiteral("FileExportPlaylist")), &QAction::triggered, this, &MainWindow::ExportPlaylist);
    connect(bar->item(QStringLiteral("FileImportPlaylist")), &QAction::triggered, this, &MainWindow::ImportPlaylist);
    connect(bar->item(QStringLiteral("FileSignOut")), &QAction::triggered, this, &MainWindow::LogOut);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Only the position and the content size are stored here; changeEvent keeps the maximized flag
    // up to date. The playlist is written at once instead of waiting for the store timer.
    store(Key::WinTop, Top());
    store(Key::WinLeft, Left());
    store(Key::WinWidth, Width());
    store(Key::WinHeight, Height());
    storePlaylist();
    event->accept();
    // Accepting lets the window close; the quit itself goes through ProgramState.
    ProgramState::instance().requestQuit();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const Qt::WindowStates now = windowState();
    // Entering maximized stores true. Leaving it stores false only when the new state is neither
    // maximized nor minimized, so maximized then minimized keeps true, while minimized then normal
    // stores false.
    if (now.testFlag(Qt::WindowMaximized) && !before.testFlag(Qt::WindowMaximized)) {
        store(Key::WinMaximized, true);
        // Each such change runs the proportional layout again for the new size.
        ResizeLayout();
    } else if (!(now & (Qt::WindowMaximized | Qt::WindowMinimized)) &&
               (before & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        store(Key::WinMaximized, false);
        ResizeLayout();
    }
}

// ---- the list --------------------------------------------------------------

void MainWindow::SegmentsList_Open()
{
    // Dropped files are taken by the list's drop handler (movie files only).
    mSegmentsList->setAcceptDrops(true);
    // The stored playlist is put into the list also when a document waits:
    // the document replaces it once it has been read, and one that cannot
    // be read leaves the practice's playlist in place.
    const QVariant playlist = prefs() ? prefs()->Get(Key::Playlist) : QVariant();
    // Only a text value is taken; a missing preference, or one of another type, leaves the list
    // empty. The selection is then cleared so that no row starts selected.
    if (playlist.typeId() == QMetaType::QString) {
        mSegmentsList->setText(playlist.toString());
        mSegmentsList->setListIndex(-1);
    }
}

void MainWindow::closePreviews(bool layoutOrder) { mPreview->closeAll(layoutOrder); }

QRect MainWindow::previewRect() const
{
    const QRect box = windowRect(mPreviewBox);
    // The preview plays 20 px inside the box on every side, in content coordinates: a box at (855,
    // 34, 325, 182) gives (875, 54, 285, 142).
    return QRect(box.left() + 20, box.top() + 20, box.width() - 40, box.height() - 40);
}

bool MainWindow::PreviewBox_MouseDown()
{
    // Any running preview is closed first, so each press starts again from the selected row; with
    // no row selected, the press only closes.
    closePreviews(false);
    const int index = mSegmentsList->ListIndex();
    if (index != -1) {
        // The kind and source cells go to the preview as text; ValInt turns the volume cell into a
        // number.
        mPreview->start(mSegmentsList->Cell(index, SegmentColumn::Kind), mSegmentsList->Cell(index, SegmentColumn::Source),
                        ValInt(mSegmentsList->Cell(index, SegmentColumn::Volume)), mContent, previewRect());
    }
    // The press is reported as not handled.
    return false;
}

void MainWindow::VolumeSlider_ValueChanged()
{
    const int value = mVolumeSlider->value();
    const int index = mSegmentsList->ListIndex();
    // The value goes back into the selected row as text and also to the running preview. With no
    // row selected, only the preview gets it.
    if (index != -1)
        mSegmentsList->setCell(index, SegmentColumn::Volume, QString::number(value));
    mPreview->setServiceVolume(value);
}

void MainWindow::storePlaylist()
{
    // Stopping the timer drops a store that is already queued, because this call writes the same
    // text.
    mStoreTimer->stop();
    store(Key::Playlist, mSegmentsList->text());
}

void MainWindow::SegmentsList_Change()
{
    // The slider is hidden first; only a kind with a volume shows it again below.
    mVolumeSlider->hide();
    closePreviews(false);
    const int index = mSegmentsList->ListIndex();
    if (index == -1) {
        mVolumeLabel->hide();
        mVolumeSlider->hide();
        mPlayButtonImage->hide();
        mPreviewBox->update();
        // setValue emits valueChanged only when the value changes, and with no row selected
        // VolumeSlider_ValueChanged writes no cell.
        mVolumeSlider->setValue(100);
    } else {
        // The kind's value compared exactly, as playback compares it: "0.5"
        // is no kind, and a row that never plays shows no volume controls.
        const std::optional<SegmentKind> kind = kindOf(mSegmentsList->Cell(index, SegmentColumn::Kind));
        if (kind == SegmentKind::OwnFile || kind == SegmentKind::Education || kind == SegmentKind::Service) {
            mVolumeLabel->show();
            mVolumeSlider->show();
        } else if (kind == SegmentKind::YouTube) {
            mVolumeLabel->hide();
            mVolumeSlider->hide();
        }
        // setValue clamps to 0..100. When the clamped value differs from the slider's current one,
        // the change handler writes it back into the same row: with the slider at 40, a cell of
        // "150" becomes "100".
        mVolumeSlider->setValue(ValInt(mSegmentsList->Cell(index, SegmentColumn::Volume)));
        mPlayButtonImage->show();
        mPreviewBox->update();
    }
    // The playlist is stored on every selection change, in addition to after every change of the
    // rows.
    storePlaylist();
}

bool MainWindow::SegmentsList_KeyDown(int key)
{
    // Returns true only for Backspace, which eventFilter then consumes. The selection is cleared
    // after the removal.
    if (key != Qt::Key_Backspace)
        return false;
    mSegmentsList->RemoveSelectedRows();
    mSegmentsList->setListIndex(-1);
    return true;
}

void MainWindow::addMovieFile(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // An empty file name, as for a path ending in a separator, adds nothing.
    if (name.isEmpty()) {
        Dialogs::instance().message(this, QStringLiteral("Could not add movie to playlist."));
        return;
    }
    // The source cell holds the absolute path as a fully encoded file URL, so a space becomes %20.
    const QString source = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    // The cells go in column order: kind "0", the source, an empty display cell, the file name as
    // the title, and full volume. The new row is then selected.
    mSegmentsList->AddRow({kindText(SegmentKind::OwnFile), source, QString(), name, QStringLiteral("100")});
    mSegmentsList->setListIndex(mSegmentsList->LastAddedRowIndex());
}

void MainWindow::SegmentsList_DropObject(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return;
    // Only the first dropped item counts.
    const QUrl first = data->urls().value(0);
    if (!first.isLocalFile())
        return;
    const QString path = first.toLocalFile();
    if (QFileInfo(path).isDir())
        return;
    // The file's type name must equal the movie group's display name; any other type is ignored.
    if (FileTypes::typeOf(path) != FileTypes::AllMovieTypes().displayName)
        return;
    addMovieFile(path);
}

// Reordering is allowed only after the list has held the focus for 333 ms. Losing the focus before
// then stops the timer and keeps reordering off.
void MainWindow::SegmentsList_GotFocus() { mAllowReorderTimer->setMode(ModeTimer::Single); }

void MainWindow::SegmentsList_LostFocus()
{
    mSegmentsList->setReorderAllowed(false);
    mAllowReorderTimer->setMode(ModeTimer::Off);
}

void MainWindow::AllowReorderTimer_Action() { mSegmentsList->setReorderAllowed(true); }

MainWindowEvents &MainWindow::events()
{
    // One hub for the whole program, built on first use and returned to every caller.
    static MainWindowEvents hub;
    return hub;
}

void MainWindow::AddGreeting() { emit events().pickerWanted(Picker::Greeting); }
void MainWindow::AddZEKU() { emit events().pickerWanted(Picker::Education); }
void MainWindow::AddInfo() { emit events().pickerWanted(Picker::Marketing); }
void MainWindow::AddYouTube() { emit events().pickerWanted(Picker::YouTube); }

void MainWindow::AddFile()
{
    const QString path = Dialogs::instance().openFile(this, QString(), FileTypes::dialogFilters(FileTypes::All()));
    // An empty path from the dialog adds nothing.
    if (path.isEmpty())
        return;
    addMovieFile(path);
}

// ---- playlist files --------------------------------------------------------

void MainWindow::cleanUpEmptyKindRows()
{
    // LastRowIndex is read again on each pass because rows are removed while the loop runs; rows
    // whose kind cell is empty are removed.
    for (int i = 0; mSegmentsList->LastRowIndex() >= i; ++i) {
        if (mSegmentsList->Cell(i, SegmentColumn::Kind).isEmpty())
            mSegmentsList->RemoveRow(i);
    }
}

void MainWindow::ExportPlaylist() { mFiles->exportPlaylist(mSegmentsList->text()); }

QStringList MainWindow::importFilters() { return PlaylistFiles::importFilters(); }

void MainWindow::ImportPlaylist() { mFiles->importPlaylist(); }

void MainWindow::loadPlaylistFile(const QString &path, bool replaceRows) { mFiles->load(path, replaceRows); }

void MainWindow::OpenFileHandlerTimer_Action()
{
    ProgramState &state = ProgramState::instance();
    // When nothing is waiting, or a load is still running, the request is left for a later tick.
    if (state.FileToOpen().isEmpty() || mLoadingDocument)
        return;
    // Taken at once: a document that arrives while a message about this one
    // is open waits for the next tick.
    const QString path = state.FileToOpen();
    state.clearFileToOpen();
    mLoadingDocument = true;
    // true replaces all rows with the document's rows.
    loadPlaylistFile(path, true);
    mLoadingDocument = false;
}

// ---- commands --------------------------------------------------------------

void MainWindow::PlayButton_Action()
{
    mVolumeSlider->hide();
    closePreviews(false);
    // Previews and the selection are cleared before the backdrop takes over, so the window comes
    // back with no row selected.
    mSegmentsList->setListIndex(-1);
    showBackdrop();
}

void MainWindow::AutoplayTimer_Action() { showBackdrop(); }

BackdropWindow *MainWindow::showBackdrop()
{
    // The backdrop plays the list itself, live, and opens beside this window.
    BackdropWindow *backdrop = shared<BackdropWindow>(static_cast<const SegmentSource *>(mSegmentsList), pos());
    // If a later call returns the same backdrop, Qt::UniqueConnection stops a second connection,
    // so BackdropWindow_Closed runs once per close.
    connect(backdrop, &BackdropWindow::closed, this, &MainWindow::BackdropWindow_Closed, Qt::UniqueConnection);
    backdrop->show();
    // This window stays hidden until the backdrop's closed signal runs BackdropWindow_Closed.
    hide();
    return backdrop;
}

// Each overload passes a preview container on to the SegmentPreview.
void MainWindow::holdPreview(FileContainer *preview) { mPreview->hold(preview); }
void MainWindow::holdPreview(ZEKUContainer *preview) { mPreview->hold(preview); }
void MainWindow::holdPreview(YouTubeContainer *preview) { mPreview->hold(preview); }

void MainWindow::BackdropWindow_Closed()
{
    show();
    activateWindow();
}

void MainWindow::CheckForUpdate()
{
    // Each check is its own request; it ends with its answer or failure.
    auto *check = new CheckForUpdates(this);
    // The check is a child of the window, so deleting the window deletes a check that is still
    // waiting.
    connect(check, &CheckForUpdates::newUpdateAvailable, this, &MainWindow::CheckForUpdates_UpdateAvailable);
    check->send();
}

void MainWindow::CheckForUpdates_UpdateAvailable(const QString &, const QString &page)
{
    // Download opens the page the last qualifying answer named.
    ProgramState::instance().setUpdateURL(page);
    // The icon, the label and the Download button stay shown once an update has been reported; the
    // version text is not used.
    mUpdateIcon->show();
    mUpdateLabel->show();
    mUpdateButton->show();
}

void MainWindow::CheckForUpdatesTimer_Action() { CheckForUpdate(); }

void MainWindow::UpdateButton_Action() { Dialogs::instance().openUrl(ProgramState::instance().updateURL()); }

// Stored as a boolean, which storedTrue reads at the next start.
void MainWindow::CheckBox1_Action() { store(Key::Autoplay, mCheckBox1->isChecked()); }

bool MainWindow::Canvas1_MouseDown(Qt::KeyboardModifiers modifiers)
{
    // Alt and Shift held together open the preferences folder; a plain press does nothing. Either
    // way, the press is reported as not handled.
    if (modifiers.testFlag(Qt::AltModifier) && modifiers.testFlag(Qt::ShiftModifier)) {
        Dialogs::instance().openFolder(ModernPreferences::folder(QStringLiteral("KestrovaTV")));
    }
    return false;
}

bool MainWindow::HelpCenterLabel_MouseDown()
{
    // Opens the help page on the configured web host.
    Dialogs::instance().openUrl(
        QUrl(QStringLiteral("https://") + Settings::makerWebHost() + QStringLiteral("/help/kestrova-tv.html")));
    return false;
}

void MainWindow::LogOut()
{
    // Both tokens are cleared and the preferences are saved at once. A failed save is reported,
    // but the sign-out still goes on.
    store(Key::AccessToken, QVariant());
    store(Key::RefreshToken, QVariant());
    if (prefs() && !prefs()->Save())
        Dialogs::instance().message(this, QStringLiteral("Could not save preferences."));
    // close() runs closeEvent, which stores the geometry and the playlist before the quit request.
    close();
    ProgramState::instance().requestQuit();
}

void MainWindow::appendChosenRow(const QStringList &cells)
{
    // Adds the cells as a new row and then selects the row just added.
    mSegmentsList->AddRow(cells);
    mSegmentsList->setListIndex(mSegmentsList->LastAddedRowIndex());
}
