#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QVideoWidget;
class QWindow;
class VideoFrameView;

// A movie player control: plays one movie from a URL in the widget's area.
// Events: Open once the control exists, Play when the movie really plays (a
// first frame shown, or sound moving for a movie without picture), Stop when
// it has stopped (its end, a stop() while it ran, an error, or a stall).
//
// The media backend can stall: a start that shows no frame 1.5 s after the
// movie has loaded is stopped and started again (a few times at most; a movie
// with picture also when its position moves, or when it ends or fails before
// its first frame), and a loaded movie whose position has not moved for 5 s
// while it should be playing is reported as stopped, so a waiting-room screen
// never freezes on one movie. Both count from the moment the backend reports
// the movie loaded (its streams found, or its status loaded or buffered),
// never from play(): a file on a slow network share may take seconds to open
// and is not cut while it does. A source that never loads is left to its
// container's rules.
//
// The picture takes one of two paths, chosen once for the process: with
// hardware OpenGL the video widget of the framework draws it; on a software
// renderer (llvmpipe, softpipe, SwiftShader, Microsoft's basic render driver)
// or where no OpenGL context can be made, that costs several times the CPU of
// decoding, and a plain widget paints frames converted to RGB (VideoFrameView)
// instead. KESTROVATV_VIDEO_PATH=widget|sink forces one. Events, volume,
// options and the stall guard are the same on both.
class MoviePlayer : public QWidget
{
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget *parent = nullptr);
    ~MoviePlayer() override;

    // Players are kept for reuse: the media backend leaves memory behind with
    // every player it builds and takes down, which a screen that plays all
    // day cannot afford. take() hands out a kept player (or a new one) as a
    // child of `parent`, with its Open event to follow, as a new one would;
    // giveBack() stops a player, cuts it from its owner and keeps it.
    //
    // On the widget path the picture is drawn on a native window inside the
    // window that shows the player, and closing that window (Escape closes
    // the backdrop) takes it down; the video output then draws nothing on
    // the one the next window makes (it keeps what it built for the old one
    // while the size stays the same). A player whose window was closed while
    // it was in it is therefore not kept, on either path: the next container
    // gets a new one.
    static MoviePlayer *take(QWidget *parent);
    static void giveBack(MoviePlayer *player);
    // Takes a stopped player out of the window it was shown in, before its
    // owner is deleted: a window that changes its native surface meanwhile
    // (a web view added to it makes it an OpenGL window) takes the video
    // output's window down, and Qt's window container would then trip over it
    // in the next layout pass. It still counts as shown in that window.
    static void park(MoviePlayer *player);
    static int keptCount();

    enum class VideoPath { Widget, Sink };
    // The path of every player of this process, chosen at the first call.
    static VideoPath videoPath();
    // The choice itself: `forced` is KESTROVATV_VIDEO_PATH, `renderer` the
    // OpenGL renderer's name (empty when no context could be made).
    static VideoPath chooseVideoPath(const QString &forced, const QString &renderer);

    void setMovie(const QUrl &url);
    QUrl movie() const { return mUrl; }

    // 0 (silent) to 255 (full); values outside are clamped.
    void setVolume(int volume);
    int volume() const { return mVolume; }
    // The level handed to the audio output, 0.0 to 1.0.
    float outputVolume() const;

    void play();
    void stop();
    bool isPlaying() const { return mRunning; }

    // The player options the containers set: "stretchToFit" (bool: fill the
    // control, ignoring the movie's aspect ratio) and "enableContextMenu"
    // (bool). Unknown names are ignored and reported false.
    bool setOption(const QString &name, bool value);
    bool option(const QString &name) const;

    // Counters for diagnostics and tests.
    int restartCount() const { return mRestarts; }
    qint64 framesShown() const { return mFrames; }

    // Timings of the stall guard; tests shorten them.
    static void setStallTimingsForTests(int noFrameMs, int frozenMs, int watchPeriodMs);

signals:
    void Open();
    void Play();
    void Stop();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QWindow *window);
    void onFrame();
    void reportPlay();
    bool backendReportsLoaded() const;
    void noteLoaded();
    void startStallClocks();
    void onMediaStatus(int status);
    void onError(int error, const QString &text);
    // Stops and plays again a start that showed nothing.
    void restart();
    void watch();
    void finish();

    QMediaPlayer *mPlayer = nullptr;
    QAudioOutput *mAudio = nullptr;
    QVideoWidget *mVideo = nullptr;   // the widget path
    VideoFrameView *mView = nullptr;  // the sink path
    QWidget *mPicture = nullptr;      // whichever of the two shows the picture
    QVideoSink *mSink = nullptr;      // the frames, on either path
    QPointer<QWindow> mShownIn; // the top-level window the picture is drawn in
    bool mVideoLost = false;    // that window was closed while it showed the player
    QUrl mUrl;
    int mVolume = 255;
    bool mStretch = false;
    bool mContextMenu = true;

    bool mRunning = false;   // between play() and the Stop event
    bool mPlayReported = false;
    int mRestarts = 0;
    qint64 mFrames = 0;
    qint64 mLastPosition = -1;
    bool mLoaded = false;     // the backend has reported the movie loaded since the last (re)start
    QElapsedTimer mSinceLoaded;
    QElapsedTimer mSinceMove;
    QTimer mWatch;
};
