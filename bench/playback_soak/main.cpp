// Resident memory while the backdrop loops a playlist of short clips:
// after every 100 of 1000 segment cycles, and the growth per 100 cycles.
// Arguments: number of cycles; optionally a number n: the backdrop is closed
// and opened again after every n segments (as a practice that stops the TV
// with Escape and plays again).
#include <QApplication>
#include <QFile>
#include <QTest>

#include "../segment_gap/PlaybackLoop.h"

namespace {
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int every = qMax(1, cycles / 10);
    const int reopenEvery = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    QTemporaryDir dir, data;
    QStringList files;
    const QStringList colours{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    for (int i = 0; i < 3; ++i) {
        files << dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
        if (!bench::makeClip(files.last(), colours.at(i), 0.4)) {
            std::fprintf(stderr, "could not make clips (ffmpeg)\n");
            return 1;
        }
    }
    bench::prepareMainWindow(files, data);

    std::vector<long> samples{rssKb()};
    std::printf("playback_soak: %d cycles of 0.4 s clips%s; RSS at start %ld kB\n", cycles,
                reopenEvery > 0 ? qPrintable(QStringLiteral(", backdrop reopened every %1").arg(reopenEvery)) : "", samples.front());
    std::fflush(stdout);
    QElapsedTimer wall;
    wall.start();
    bench::Loop loop(cycles, [&](int index, const bench::Segment &) {
        if ((index + 1) % every == 0) {
            samples.push_back(rssKb());
            std::printf("  after %5d cycles: RSS %ld kB, live containers %d, openings %d, %.0f s\n", index + 1, samples.back(),
                        PlayerContainer::liveCount(), loop.openings(), wall.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    });
    loop.reopenEvery(reopenEvery);
    loop.start();
    if (!QTest::qWaitFor([&] { return loop.done(); }, cycles * 10000))
        std::fprintf(stderr, "timed out\n");
    QTest::qWait(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<double> growth;
    for (size_t i = 2; i < samples.size(); ++i) // the first block includes warming up
        growth.push_back(double(samples[i] - samples[i - 1]));
    std::printf("  growth per %d cycles after the first block: median %.0f kB, total %ld kB over %zu blocks\n", every,
                bench::median(growth), samples.size() > 2 ? samples.back() - samples[1] : 0L, growth.size());
    std::printf("  live containers after closing: %d\n", PlayerContainer::liveCount());
    return 0;
}
