#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include "playback/FileContainer.h"
#include "playback/YouTubeContainer.h"
#include "playback/ZEKUContainer.h"

class SegmentList;

// The window in which the practice builds its playlist.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    SegmentList *SegmentsList() const;

    // The running preview, at most one of the three.
    QPointer<FileContainer> FilePlayer;
    QPointer<ZEKUContainer> ZEKUPlayer;
    QPointer<YouTubeContainer> YouTubePlayer;
    QPixmap winBG;

    void PlayButton_Action();

private:
    SegmentList *mSegmentsList = nullptr;
};
