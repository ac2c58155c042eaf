#pragma once

#include <QPointer>
#include <QWidget>

#include "FileContainer.h"
#include "SegmentSource.h"
#include "YouTubeContainer.h"
#include "ZEKUContainer.h"

class ModeTimer;

// The full-screen window that plays the playlist in an endless loop. It is
// handed the live playlist and reads its rows at every step; Escape stops
// playback, Right arrow skips to the next segment. It opens at its opener's
// position + 20 and tells it by closed() when playback ends.
class BackdropWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BackdropWindow(const SegmentSource *playlist = nullptr, QPoint openerPosition = QPoint());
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

signals:
    // The window closed: its opener comes back.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Event_Open();
    void Event_Close();
    void skip();
    // Stores a new container in its holder property; its end closes what the
    // property holds, lets go of it when asked and asks for the next step.
    template <class C>
    C *hold(QPointer<C> &holder, C *container);

    const SegmentSource *mPlaylist = nullptr;
    QPointer<const QObject> mPlaylistAlive; // the playlist's object, when it is one
    bool mPlaylistIsObject = false;
    QPoint mOpenerPosition;
    ModeTimer *mNextSegmentTimer = nullptr;
    ModeTimer *mKeyDownTimer = nullptr;
    bool mPointerHidden = false;
    bool mClosed = false;
};
