#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "PreviewCanvas.h"
#include "playback/FileContainer.h"
#include "playback/YouTubeContainer.h"
#include "playback/ZEKUContainer.h"

class AddPlaylistItemButton;
class Canvas;
class PlaylistFiles;
class SegmentPreview;

// The catalogue pickers the add buttons open. They live above the main
// window: it asks for one through MainWindow::events().
enum class Picker { Greeting, Education, Marketing, YouTube };

class MainWindowEvents : public QObject
{
    Q_OBJECT
signals:
    // An add button was pressed: the picker is to open over the main window.
    void pickerWanted(Picker picker);
};

class ModeTimer;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QSlider;
class SegmentList;

// The window in which the practice builds its playlist: the sidebar with the
// add buttons, the playlist, the preview box with the volume controls, the
// autoplay tick box and the Play button. One instance per run (shared<>).
//
// Geometry: Left and Top are the window's position, Width and Height the
// size of its content (below the menu bar); the controls are placed in
// content coordinates at the design size of 1200 x 600.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1200;
    static constexpr int kDesignHeight = 600;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The controls, in creation order.
    Canvas *PurpleSidebarCanvas() const { return mPurpleSidebarCanvas; }
    Canvas *Canvas1() const { return mCanvas1; }
    Canvas *Canvas2() const { return mCanvas2; }
    SegmentList *SegmentsList() const { return mSegmentsList; }
    QPushButton *PlayButton() const { return mPlayButton; }
    QCheckBox *CheckBox1() const { return mCheckBox1; }
    ModeTimer *AutoplayTimer() const { return mAutoplayTimer; }
    QLabel *Label3() const { return mLabel3; }
    QLabel *VersionLabel() const { return mVersionLabel; }
    QSlider *VolumeSlider() const { return mVolumeSlider; }
    QLabel *VolumeLabel() const { return mVolumeLabel; }
    PreviewCanvas *PreviewBox() const { return mPreviewBox; }
    Canvas *PlayButtonImage() const { return mPlayButtonImage; }
    ModeTimer *AllowReorderTimer() const { return mAllowReorderTimer; }
    ModeTimer *OpenFileHandlerTimer() const { return mOpenFileHandlerTimer; }
    QLabel *UpdateLabel() const { return mUpdateLabel; }
    QPushButton *UpdateButton() const { return mUpdateButton; }
    ModeTimer *CheckForUpdatesTimer() const { return mCheckForUpdatesTimer; }
    Canvas *UpdateIcon() const { return mUpdateIcon; }
    AddPlaylistItemButton *AddEducationButton() const { return mAddEducationButton; }
    AddPlaylistItemButton *AddGreetingButton() const { return mAddGreetingButton; }
    AddPlaylistItemButton *AddMarketingButton() const { return mAddMarketingButton; }
    AddPlaylistItemButton *AddYouTubeButton() const { return mAddYouTubeButton; }
    AddPlaylistItemButton *AddFileButton() const { return mAddFileButton; }
    Canvas *Canvas3() const { return mCanvas3; }
    Canvas *PreviewLabel() const { return mPreviewLabel; }
    Canvas *HelpCenterLabel() const { return mHelpCenterLabel; }

    // The surface the controls lie on (the window below its menu bar).
    QWidget *content() const { return mContent; }
    // A control's rectangle in content coordinates (also for a control that
    // lies inside another one).
    QRect windowRect(const QWidget *control) const;

    // The menu bar's File menu, and any menu or item of the bar by name.
    QMenu *FileMenu() const;
    QAction *menuItem(const QString &name) const;

private:
    // Declared before the holders below, which refer to its own.
    SegmentPreview *mPreview;

public:
    // The running preview, at most one of the three: the preview's holders.
    QPointer<FileContainer> &FilePlayer;
    QPointer<ZEKUContainer> &ZEKUPlayer;
    QPointer<YouTubeContainer> &YouTubePlayer;
    QPixmap winBG;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    // Places the window and sizes its content.
    void setBounds(int left, int top, int width, int height);

    // Lays out the list, the preview box and the volume controls for the
    // window's width and closes a running preview.
    void ResizeLayout();


    // Handlers and commands.
    void SegmentsList_Change();
    bool SegmentsList_KeyDown(int key);
    void SegmentsList_DropObject(const QMimeData *data);
    void SegmentsList_GotFocus();
    void SegmentsList_LostFocus();
    void AllowReorderTimer_Action();
    void OpenFileHandlerTimer_Action();
    void PlayButton_Action();
    void AutoplayTimer_Action();
    void BackdropWindow_Closed();
    void CheckBox1_Action();
    bool Canvas1_MouseDown(Qt::KeyboardModifiers modifiers);
    bool HelpCenterLabel_MouseDown();
    void ExportPlaylist();
    void ImportPlaylist();
    void LogOut();
    void AddFile();
    void AddGreeting();
    void AddZEKU();
    void AddInfo();
    void AddYouTube();

    static MainWindowEvents &events();

    // The preview box: a press ends the running preview and plays the
    // selected row inside the TV frame (the press is reported as not handled).
    bool PreviewBox_MouseDown();
    // The slider writes the selected row's volume cell, then the loudness of
    // a running service-video preview.
    void VolumeSlider_ValueChanged();
    // Asks the service for its newest version; a newer build shows the update
    // indicator.
    void CheckForUpdate();
    void CheckForUpdatesTimer_Action();
    // A check found a newer build: its page is the one Download opens, and
    // the update indicator shows.
    void CheckForUpdates_UpdateAvailable(const QString &version, const QString &page);
    // Download: opens the page the last qualifying version answer named.
    void UpdateButton_Action();

    // The type filters of the import dialog, the entry for both playlist
    // kinds first.
    static QStringList importFilters();

    // Shows the full-screen playback of the list and hides this window until
    // it ends.
    class BackdropWindow *showBackdrop();
    // Keeps a preview container in its holder; the container's end closes
    // what the holder holds and lets go of it when the container asks.
    void holdPreview(FileContainer *preview);
    void holdPreview(ZEKUContainer *preview);
    void holdPreview(YouTubeContainer *preview);

    // Removes the rows whose kind cell is empty, as a loaded playlist needs:
    // the row that moves up into the place of a removed row is not looked at.
    void cleanUpEmptyKindRows();
    // Reads a playlist file into the list (after its rows, or in their place).
    void loadPlaylistFile(const QString &path, bool replaceRows);

public:
    // A row a catalogue picker chose: appended as the last row and selected.
    void appendChosenRow(const QStringList &cells);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void Event_Open();
    void SegmentsList_Open();
    void AddMenuHandlers();
    void insertLaunchItem();
    void restoreGeometry();
    void closePreviews(bool layoutOrder);
    // Where a preview plays: the box less 20 on each side, in content
    // coordinates, the rectangle the TV frame is painted in.
    QRect previewRect() const;
    void addMovieFile(const QString &path);
    void storePlaylist();
    void setWindowPos(QWidget *control, int left, int top);
    void anchor(QWidget *control, Qt::Edges edges);
    int chromeHeight() const;

    QWidget *mContent = nullptr;
    Canvas *mPurpleSidebarCanvas = nullptr;
    Canvas *mCanvas1 = nullptr;
    Canvas *mCanvas2 = nullptr;
    SegmentList *mSegmentsList = nullptr;
    QPushButton *mPlayButton = nullptr;
    QCheckBox *mCheckBox1 = nullptr;
    ModeTimer *mAutoplayTimer = nullptr;
    QLabel *mLabel3 = nullptr;
    QLabel *mVersionLabel = nullptr;
    QSlider *mVolumeSlider = nullptr;
    QLabel *mVolumeLabel = nullptr;
    PreviewCanvas *mPreviewBox = nullptr;
    Canvas *mPlayButtonImage = nullptr;
    ModeTimer *mAllowReorderTimer = nullptr;
    ModeTimer *mOpenFileHandlerTimer = nullptr;
    QLabel *mUpdateLabel = nullptr;
    QPushButton *mUpdateButton = nullptr;
    ModeTimer *mCheckForUpdatesTimer = nullptr;
    Canvas *mUpdateIcon = nullptr;
    AddPlaylistItemButton *mAddEducationButton = nullptr;
    AddPlaylistItemButton *mAddGreetingButton = nullptr;
    AddPlaylistItemButton *mAddMarketingButton = nullptr;
    AddPlaylistItemButton *mAddYouTubeButton = nullptr;
    AddPlaylistItemButton *mAddFileButton = nullptr;
    Canvas *mCanvas3 = nullptr;
    Canvas *mPreviewLabel = nullptr;
    Canvas *mHelpCenterLabel = nullptr;

    QPointer<QAction> mLaunchItem;
    QPointer<QAction> mLaunchSeparator;
    class AnchorLayout *mAnchors = nullptr;
    class QTimer *mStoreTimer = nullptr;
    PlaylistFiles *mFiles;
    bool mLoadingDocument = false;
};
