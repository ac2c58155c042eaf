// From one container's end to the next container's first frame on screen,
// less the fixed timers (30 ms step, 100 ms first status check, 500 ms move
// onto the screen): median and maximum over 50 switches.
#include <QApplication>
#include <QTest>

#include "PlaybackLoop.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Arguments: number of switches, clip length in seconds, "-v" for every segment.
    const int switches = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;
    const double clipSeconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1.0;
    const bool verbose = argc > 3 && QByteArray(argv[3]) == "-v";
    QTemporaryDir dir, data;
    QStringList files;
    const QStringList colours{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    for (int i = 0; i < 3; ++i) {
        files << dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
        if (!bench::makeClip(files.last(), colours.at(i), clipSeconds)) {
            std::fprintf(stderr, "could not make clips (ffmpeg)\n");
            return 1;
        }
    }
    bench::prepareMainWindow(files, data);

    std::vector<double> gaps, frameGaps, starts;
    bench::Loop loop(switches + 1, [](int, const bench::Segment &) {});
    loop.start();
    if (!QTest::qWaitFor([&] { return loop.done(); }, switches * 10000))
        std::fprintf(stderr, "timed out\n");
    constexpr double fixedMs = 30 + 100 + 500;
    for (size_t i = 1; i < loop.segments.size(); ++i) {
        const bench::Segment &prev = loop.segments[i - 1];
        const bench::Segment &s = loop.segments[i];
        if (verbose)
            std::printf("  segment %3zu: created %8.1f, first frame +%6.1f, on screen +%6.1f, ended +%7.1f ms\n", i, s.created,
                        s.firstFrame - s.created, s.onScreen - s.created, s.ended - s.created);
        if (prev.ended < 0 || s.firstFrame < 0 || s.onScreen < 0)
            continue;
        double visible = std::max(s.firstFrame, s.onScreen); // a frame shown where it can be seen
        gaps.push_back(visible - prev.ended - fixedMs);
        frameGaps.push_back(s.firstFrame - s.created);
        starts.push_back(s.created - prev.ended);
    }
    std::printf("segment_gap: %zu switches of %.1f s clips (160x90 H.264 + AAC)\n", gaps.size(), clipSeconds);
    std::printf("  end -> first frame on screen, less 630 ms of timers: median %.1f ms, max %.1f ms\n",
                bench::median(gaps), gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    std::printf("  end -> next container created: median %.1f ms, max %.1f ms\n", bench::median(starts),
                starts.empty() ? 0.0 : *std::max_element(starts.begin(), starts.end()));
    std::printf("  container created -> first frame decoded: median %.1f ms, max %.1f ms\n", bench::median(frameGaps),
                frameGaps.empty() ? 0.0 : *std::max_element(frameGaps.begin(), frameGaps.end()));
    return 0;
}
