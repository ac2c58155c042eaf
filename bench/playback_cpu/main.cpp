// CPU seconds per second of playback of a 1080p H.264 clip, full screen in
// the movie player, against gst-play-1.0 playing the same file.
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <sys/resource.h>

#include "../segment_gap/PlaybackLoop.h"

namespace {
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10.0;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hd.mp4"));
    if (!bench::makeClip(clip, QStringLiteral("0x336699"), seconds, QStringLiteral("1920x1080"))) {
        std::fprintf(stderr, "could not make the clip (ffmpeg)\n");
        return 1;
    }

    MoviePlayer player;
    player.setGeometry(QGuiApplication::primaryScreen()->geometry());
    player.setOption(QStringLiteral("stretchToFit"), true);
    player.show();
    QTest::qWait(300);
    bool stopped = false;
    QObject::connect(&player, &MoviePlayer::Stop, [&] { stopped = true; });
    player.setMovie(QUrl::fromLocalFile(clip));
    QElapsedTimer wall;
    double before = cpuSeconds(RUSAGE_SELF);
    wall.start();
    player.play();
    if (!QTest::qWaitFor([&] { return stopped; }, int(seconds * 3000) + 10000))
        std::fprintf(stderr, "the movie player did not finish\n");
    double oursWall = wall.elapsed() / 1000.0;
    double ours = cpuSeconds(RUSAGE_SELF) - before;
    player.hide();

    double theirsBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess gst;
    wall.restart();
    gst.start(QStringLiteral("gst-play-1.0"), {QStringLiteral("--no-interactive"), QStringLiteral("--videosink=ximagesink"), clip});
    bool ran = gst.waitForFinished(int(seconds * 3000) + 10000) && gst.exitCode() == 0;
    double theirsWall = wall.elapsed() / 1000.0;
    double theirs = cpuSeconds(RUSAGE_CHILDREN) - theirsBefore;

    std::printf("playback_cpu: %.0f s of 1920x1080 H.264 + AAC\n", seconds);
    std::printf("  MoviePlayer (full screen): %.2f CPU s over %.2f s = %.3f CPU s per s\n", ours, oursWall, ours / oursWall);
    if (ran) {
        std::printf("  gst-play-1.0 (ximagesink): %.2f CPU s over %.2f s = %.3f CPU s per s\n", theirs, theirsWall, theirs / theirsWall);
        std::printf("  ratio ours / gst-play: %.2f\n", (ours / oursWall) / (theirs / theirsWall));
    } else {
        std::printf("  gst-play-1.0 did not run (package gstreamer1.0-plugins-base-apps, and gstreamer1.0-x for its sink)\n");
    }
    return 0;
}
