#pragma once

#include <QPointer>
#include <QWidget>

#include "FileContainer.h"
#include "YouTubeContainer.h"
#include "ZEKUContainer.h"

class ModeTimer;

// The full-screen window that plays the playlist in an endless loop. It reads
// the rows of the main window's list itself, live, at every step; Escape
// stops playback, Right arrow skips to the next segment.
class BackdropWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BackdropWindow(QWidget *parent = nullptr);
    ~BackdropWindow() override;

    // Index of the playlist row now playing; -1 until the first step.
    qint64 CurrentSegment = -1;
    // Whole seconds since 1970 of the last accepted skip.
    qint64 LastSkipCommand = 0;

    // The container of the current segment, by kind (may name one that has
    // already closed itself).
    QPointer<FileContainer> FilePlayer;
    QPointer<ZEKUContainer> ZEKUPlayer;
    QPointer<YouTubeContainer> YouTubePlayer;

    ModeTimer *NextSegmentTimer() const { return mNextSegmentTimer; }
    ModeTimer *KeyDownTimer() const { return mKeyDownTimer; }

    void NextSegmentTimer_Action();
    void KeyDownTimer_Action();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Event_Open();
    void Event_Close();
    void skip();

    ModeTimer *mNextSegmentTimer = nullptr;
    ModeTimer *mKeyDownTimer = nullptr;
    bool mPointerHidden = false;
    bool mClosed = false;
};
