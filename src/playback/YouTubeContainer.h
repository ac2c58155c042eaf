#pragma once

#include <QPoint>
#include <QString>
#include <QUrl>

#include "PlayerContainer.h"

class HtmlViewer;
class ModeTimer;

// Plays a YouTube video in the service's player page, full screen in the
// backdrop or as the main window's preview. It learns what the page does
// only from the page's title: "READY" before the video, "PLAYING" while it
// plays, any other title when it does not, and in a preview a number, the
// volume the page's control was set to.
class YouTubeContainer : public PlayerContainer
{
    Q_OBJECT
public:
    explicit YouTubeContainer(QWidget *parent = nullptr);
    ~YouTubeContainer() override;

    bool IsPreview = false;
    QString VideoID;
    qint64 Volume = 100;
    // Seconds since 1970 at which the container opened.
    double StartTime = 0.0;
    // The last title the page reported.
    QString YouTubeStatus = QStringLiteral("READY");

    HtmlViewer *HTMLViewer1() const { return mViewer; }
    ModeTimer *LoadTimer() const { return mLoadTimer; }
    ModeTimer *StatusCheckTimer() const { return mStatusCheckTimer; }
    ModeTimer *ClickTimer() const { return mClickTimer; }
    // 500 ms; setting it to single starts the container.
    ModeTimer *RepositionTimer() const { return mRepositionTimer; }

    // The page shown until the player page loads.
    static QString blankPage();
    // The player page for VideoID and Volume (with the page's controls in a
    // preview), on the service's configured host. Empty for the ids "." and
    // "..": every client resolves such a path segment (encoded or not) to
    // another page, so there is no player page for them.
    QUrl playerPageUrl() const;
    // The base file the blank page was loaded with (empty before). The file
    // itself is removed as soon as the page text has been handed over.
    QUrl blankPageBase() const { return mBlankBase; }

    // Where the synthetic click lands and where the pointer is parked
    // afterwards, in device pixels, for screen 0 of width x height points at
    // that scale factor: 2 pixels inside its bottom-right corner, then the
    // corner itself.
    struct ClickPoints {
        QPoint click;
        QPoint park;
    };
    static ClickPoints syntheticClickPoints(double width, double height, double scaleFactor);

    // One left click at (x, y) when `press`, else only the pointer moved
    // there (device pixels of screen 0). A preview never clicks or moves.
    void click(qint64 x, qint64 y, bool press);

signals:
    // A preview's page shows a number as its title, the video's volume: sent
    // at every status tick while it does. The holder writes it into the
    // playlist row it previews.
    void previewVolume(const QString &volume);

protected:
    void Event_Open() override;
    void Event_Closing() override;
    void deleteWhenIdle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    void AddMenuHandlers();
    void HTMLViewer1_Open();
    void HTMLViewer1_TitleChanged(const QString &title);
    void HTMLViewer1_DocumentBegin();
    void LoadTimer_Action();
    void StatusCheckTimer_Action();
    void ClickTimer_Action();
    void RepositionTimer_Action();
    void statusCheck();

    HtmlViewer *mViewer = nullptr;
    ModeTimer *mLoadTimer = nullptr;
    ModeTimer *mStatusCheckTimer = nullptr;
    ModeTimer *mClickTimer = nullptr;
    ModeTimer *mRepositionTimer = nullptr;
    QUrl mBlankBase;
};
