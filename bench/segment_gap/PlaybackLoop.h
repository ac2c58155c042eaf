#pragma once

// Drives the real backdrop window through a playlist of short generated clips
// for the playback benchmarks. The clock is moved on as soon as a movie has
// stopped, so every segment ends at its first status check after its Stop
// instead of ten seconds after it opened.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "base/ModernPreferences.h"
#include "platform/Clock.h"
#include "platform/MoviePlayer.h"
#include "MemorySecretStore.h"
#include "platform/Shared.h"
#include "playback/BackdropWindow.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

namespace bench {

inline bool makeClip(const QString &path, const QString &colour, double seconds, const QString &size = QStringLiteral("160x90"))
{
    QProcess ffmpeg;
    QString d = QString::number(seconds, 'f', 2);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("color=c=%1:s=%2:r=25:d=%3").arg(colour, size, d),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(d), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The main window with these playlist rows (five cells each).
inline MainWindow *prepareMainWindowRows(const QList<QStringList> &rows, QTemporaryDir &data)
{
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    SecretStore::setInstance(new MemorySecretStore);
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Preferences()->Load();
    MainWindow *main = shared<MainWindow>();
    for (const QStringList &row : rows)
        main->SegmentsList()->AddRow(row);
    return main;
}

// The main window with a playlist of these own files.
inline MainWindow *prepareMainWindow(const QStringList &files, QTemporaryDir &data)
{
    QList<QStringList> rows;
    for (const QString &f : files)
        rows.append({QStringLiteral("0"), QUrl::fromLocalFile(f).toString(), QString(), QFileInfo(f).fileName(), QStringLiteral("100")});
    return prepareMainWindowRows(rows, data);
}

// One segment as the loop saw it (milliseconds since the loop started).
struct Segment {
    double created = -1, firstFrame = -1, onScreen = -1, ended = -1;
};

// Watches the backdrop every 2 ms; calls `onSegment` for every segment that
// has ended, and stops after `count` segments. It follows the own-file
// containers, or the service-video containers after watchServiceVideos().
class Loop : public QObject
{
public:
    Loop(int count, std::function<void(int, const Segment &)> onSegment) : mCount(count), mOnSegment(std::move(onSegment))
    {
        mClock.start();
        mPoll.setTimerType(Qt::PreciseTimer);
        connect(&mPoll, &QTimer::timeout, this, [this] { poll(); });
    }

    void start()
    {
        BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
        mBackdrop = backdrop;
        ++mOpenings;
        mPoll.start(2);
    }
    bool done() const { return mDone; }
    // After every `n` segments the backdrop is closed, as Escape closes it,
    // and a new one opened.
    void reopenEvery(int n) { mReopenEvery = n; }
    int openings() const { return mOpenings; }
    void watchServiceVideos() { mServiceVideos = true; }
    std::vector<Segment> segments;

private:
    double now() const { return double(mClock.nsecsElapsed()) / 1e6; }

    void poll()
    {
        if (mReopening) {
            if (!existing<BackdropWindow>()) {
                mReopening = false;
                start();
            }
            return;
        }
        if (!mBackdrop) {
            mDone = true;
            return;
        }
        MovieContainer *c = mServiceVideos ? static_cast<MovieContainer *>(mBackdrop->ZEKUPlayer.data())
                                           : static_cast<MovieContainer *>(mBackdrop->FilePlayer.data());
        if (c && c != mCurrent) {
            mCurrent = c;
            mAdvanced = false;
            segments.push_back(Segment{now(), -1, -1, -1});
            size_t index = segments.size() - 1;
            connect(c->MoviePlayer1(), &MoviePlayer::Play, this, [this, index] {
                if (segments[index].firstFrame < 0)
                    segments[index].firstFrame = now();
            });
            connect(c, &MovieContainer::segmentEnded, this, [this, index] {
                segments[index].ended = now();
                mOnSegment(int(index), segments[index]);
                if (int(index) + 1 >= mCount) {
                    mDone = true;
                    mPoll.stop();
                    if (mBackdrop)
                        mBackdrop->close();
                } else if (mReopenEvery > 0 && (int(index) + 1) % mReopenEvery == 0) {
                    mReopening = true;
                    QTimer::singleShot(0, this, [this] {
                        if (mBackdrop)
                            mBackdrop->close();
                    });
                }
            });
        }
        if (mCurrent && !segments.empty()) {
            Segment &s = segments.back();
            if (s.onScreen < 0 && mCurrent->geometry() == QGuiApplication::primaryScreen()->geometry())
                s.onScreen = now();
            if (mCurrent->MovieStatus == MovieContainer::Stopped && !mAdvanced) {
                mAdvanced = true;
                Clock::setOffsetForTests(Clock::offsetForTests() + 11.0);
            }
        }
    }

    int mCount;
    std::function<void(int, const Segment &)> mOnSegment;
    QElapsedTimer mClock;
    QTimer mPoll;
    QPointer<BackdropWindow> mBackdrop;
    QPointer<MovieContainer> mCurrent;
    bool mServiceVideos = false;
    bool mAdvanced = false; // the clock was moved for the current segment
    bool mDone = false;
    int mReopenEvery = 0;
    bool mReopening = false;
    int mOpenings = 0;
};

} // namespace bench
