// From one container's end to the next container's first frame on screen,
// less the fixed timers (30 ms step, 100 ms first status check, 500 ms move
// onto the screen): median and maximum over 50 switches. With --service the
// segments are the service's videos, streamed from the stand-in service on
// loopback with a storage token each; the figure is then taken from the
// container's opening (less 100 ms and 500 ms), and includes the token
// request, over 30 switches after a first round in which the stand-in makes
// its videos.
#include <QApplication>
#include <QTest>

#include "PlaybackLoop.h"
#include "StandinService.h"
#include "SystemTrust.h"

namespace {
double maximum(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Arguments: [--service] [number of switches] [clip length in seconds] ["-v" for every segment].
    const bool service = args.removeAll(QStringLiteral("--service")) > 0;
    const int switches = args.size() > 0 ? args.at(0).toInt() : (service ? 30 : 50);
    const double clipSeconds = args.size() > 1 ? args.at(1).toDouble() : 1.0;
    const bool verbose = args.size() > 2 && args.at(2) == QLatin1String("-v");
    QTemporaryDir dir, data;
    const QStringList colours{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};

    StandinService standin;
    if (service) {
        QString problem;
        if (!standin.start() || !SystemTrust::add(standin.caFile(), &problem)) {
            std::fprintf(stderr, "could not start the stand-in service with its CA trusted: %s%s\n",
                         qPrintable(standin.lastError()), qPrintable(problem));
            return 1;
        }
        standin.applyInProcess();
        QList<QStringList> rows;
        for (const QString &colour : colours) {
            // The stand-in's lengths are whole seconds.
            const QString slug = QStringLiteral("gap-%1-%2s").arg(colour).arg(qMax(1, qRound(clipSeconds)));
            rows.append({QStringLiteral("1"), slug, QString(), slug, QStringLiteral("100")});
        }
        bench::prepareMainWindowRows(rows, data);
        ModernPreferences::Preferences()->Set(QStringLiteral("access_token"), standin.issueTokens().first);
    } else {
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
            if (!bench::makeClip(files.last(), colours.at(i), clipSeconds)) {
                std::fprintf(stderr, "could not make clips (ffmpeg)\n");
                return 1;
            }
        }
        bench::prepareMainWindow(files, data);
    }

    // The stand-in makes each video at its first request: the first round of
    // the playlist is not counted.
    const size_t firstCounted = service ? size_t(colours.size()) : 1;
    std::vector<double> gaps, openingGaps, frameGaps, starts;
    bench::Loop loop(switches + int(firstCounted), [](int, const bench::Segment &) {});
    if (service)
        loop.watchServiceVideos();
    loop.start();
    if (!QTest::qWaitFor([&] { return loop.done(); }, switches * 20000))
        std::fprintf(stderr, "timed out\n");
    constexpr double fixedMs = 30 + 100 + 500;
    constexpr double fixedFromOpeningMs = 100 + 500;
    for (size_t i = firstCounted; i < loop.segments.size(); ++i) {
        const bench::Segment &prev = loop.segments[i - 1];
        const bench::Segment &s = loop.segments[i];
        if (verbose)
            std::printf("  segment %3zu: created %8.1f, first frame +%6.1f, on screen +%6.1f, ended +%7.1f ms\n", i, s.created,
                        s.firstFrame - s.created, s.onScreen - s.created, s.ended - s.created);
        if (prev.ended < 0 || s.firstFrame < 0 || s.onScreen < 0)
            continue;
        double visible = std::max(s.firstFrame, s.onScreen); // a frame shown where it can be seen
        gaps.push_back(visible - prev.ended - fixedMs);
        openingGaps.push_back(visible - s.created - fixedFromOpeningMs);
        frameGaps.push_back(s.firstFrame - s.created);
        starts.push_back(s.created - prev.ended);
    }
    if (service)
        std::printf("segment_gap --service: %zu switches of %d s service videos (320x180 H.264 + AAC over HTTPS on loopback)\n",
                    gaps.size(), qMax(1, qRound(clipSeconds)));
    else
        std::printf("segment_gap: %zu switches of %.1f s clips (160x90 H.264 + AAC)\n", gaps.size(), clipSeconds);
    if (service)
        std::printf("  container opened -> first frame on screen, less 600 ms of timers: median %.1f ms, max %.1f ms\n",
                    bench::median(openingGaps), maximum(openingGaps));
    std::printf("  end -> first frame on screen, less 630 ms of timers: median %.1f ms, max %.1f ms\n",
                bench::median(gaps), maximum(gaps));
    std::printf("  end -> next container created: median %.1f ms, max %.1f ms\n", bench::median(starts), maximum(starts));
    std::printf("  container created -> first frame decoded: median %.1f ms, max %.1f ms\n", bench::median(frameGaps),
                maximum(frameGaps));
    return 0;
}
