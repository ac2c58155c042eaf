// Resident memory while the backdrop loops a playlist of short clips:
// after every 100 of 1000 segment cycles, and the growth per 100 cycles.
// Arguments: number of cycles; optionally a number n: the backdrop is closed
// and opened again after every n segments (as a practice that stops the TV
// with Escape and plays again).
// With --mix (and the number of cycles) the playlist holds one row of each
// kind, an own file, an education video, a YouTube page and a greeting, from
// the stand-in service; the resident memory of the program and of its web
// engine processes is printed after every 50 cycles (one cycle: one segment).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <map>
#include <unistd.h>

#include "../segment_gap/PlaybackLoop.h"
#include "StandinService.h"
#include "SystemTrust.h"
#include "WebTrust.h"
#include "platform/HtmlViewer.h"
#include "playback/PlayerContainer.h"

namespace {
QByteArray statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

QByteArray procFile(const QString &pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

long rssKb(const QString &pid = QStringLiteral("self"))
{
    const QByteArray rss = statusField(procFile(pid, "status"), "VmRSS");
    return rss.isEmpty() ? -1 : rss.split(' ').first().toLong();
}

// The summed resident memory of this process's web engine processes (every
// descendant whose command line names QtWebEngineProcess), and their number.
std::pair<long, int> webEngineRssKb()
{
    std::map<long, long> parentOf;
    std::map<long, long> rss;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number)
            continue;
        const QByteArray status = procFile(entry, "status");
        if (status.isEmpty())
            continue; // ended meanwhile
        parentOf[pid] = statusField(status, "PPid").toLong();
        if (procFile(entry, "cmdline").contains("QtWebEngineProcess"))
            rss[pid] = statusField(status, "VmRSS").split(' ').first().toLong();
    }
    const long self = long(getpid());
    long sum = 0;
    int count = 0;
    for (const auto &[pid, kb] : rss) {
        long p = parentOf.count(pid) ? parentOf[pid] : 0;
        for (int depth = 0; p > 1 && p != self && depth < 64; ++depth)
            p = parentOf.count(p) ? parentOf[p] : 0;
        if (p == self) {
            sum += kb;
            ++count;
        }
    }
    return {sum, count};
}

// Follows the backdrop through a playlist of every kind: a segment is each new
// container the backdrop holds, whatever its kind, until it ends. The clock
// is moved on as soon as a movie has stopped or the YouTube page has played
// and stopped, so every segment ends at its next status check rather than
// ten seconds after it opened. A segment that has not come that far after
// 30 s of wall time gets the clock moved all the same (counted as forced),
// so the loop always goes round.
class MixLoop : public QObject
{
public:
    MixLoop(int count, std::function<void(int)> onSegment) : mCount(count), mOnSegment(std::move(onSegment))
    {
        connect(&mPoll, &QTimer::timeout, this, [this] { poll(); });
    }
    void start()
    {
        mBackdrop = existing<MainWindow>()->showBackdrop();
        mPoll.start(5);
    }
    bool done() const { return mDone; }
    int ended() const { return mEnded; }
    int forced() const { return mForced; }
    int endedOfKind(int kind) const { return mEndedByKind[kind]; }

private:
    void poll()
    {
        if (!mBackdrop) {
            mDone = true;
            mPoll.stop();
            return;
        }
        const std::pair<PlayerContainer *, int> holders[] = {{mBackdrop->FilePlayer.data(), 0},
                                                             {mBackdrop->ZEKUPlayer.data(), 1},
                                                             {mBackdrop->YouTubePlayer.data(), 2}};
        for (const auto &[c, slot] : holders) {
            if (!c || c == mSeen[slot] || c->isClosed())
                continue;
            mSeen[slot] = c;
            mCurrent = c;
            mKind = slot == 1 && mBackdrop->ZEKUPlayer->Marketing ? 3 : slot;
            mAdvanced = false;
            mPlayed = false;
            mSince.start();
            const int kind = mKind;
            connect(c, &PlayerContainer::segmentEnded, this, [this, kind] { segmentEnded(kind); });
        }
        if (!mCurrent || mAdvanced)
            return;
        bool finished = false;
        if (auto *movie = qobject_cast<MovieContainer *>(mCurrent.data())) {
            finished = movie->MovieStatus == MovieContainer::Stopped;
        } else if (auto *page = qobject_cast<YouTubeContainer *>(mCurrent.data())) {
            mPlayed = mPlayed || page->YouTubeStatus == QLatin1String("PLAYING");
            finished = mPlayed && page->YouTubeStatus != QLatin1String("PLAYING");
        }
        if (!finished && mSince.elapsed() > 30000) {
            finished = true;
            ++mForced;
            std::fprintf(stderr, "segment %d (kind %d) did not finish in 30 s: clock moved on\n", mEnded, mKind);
        }
        if (finished) {
            mAdvanced = true;
            Clock::setOffsetForTests(Clock::offsetForTests() + 11.0);
        }
    }

    void segmentEnded(int kind)
    {
        ++mEndedByKind[kind];
        mOnSegment(mEnded++);
        if (mEnded >= mCount && !mDone) {
            mDone = true;
            mPoll.stop();
            if (mBackdrop)
                QTimer::singleShot(0, mBackdrop.data(), &QWidget::close);
        }
    }

    int mCount;
    std::function<void(int)> mOnSegment;
    QTimer mPoll;
    QElapsedTimer mSince; // since the current segment began
    QPointer<BackdropWindow> mBackdrop;
    QPointer<PlayerContainer> mSeen[3];
    QPointer<PlayerContainer> mCurrent;
    int mKind = -1;
    bool mAdvanced = false;
    bool mPlayed = false;
    bool mDone = false;
    int mEnded = 0;
    int mForced = 0;
    int mEndedByKind[4] = {0, 0, 0, 0};
};

// Medians of the growth between samples, after the first (warming up) block.
double growthMedian(const std::vector<long> &samples)
{
    std::vector<double> growth;
    for (size_t i = 2; i < samples.size(); ++i)
        growth.push_back(double(samples[i] - samples[i - 1]));
    return bench::median(growth);
}

int soakMix(int cycles)
{
    constexpr int every = 50;
    StandinService service;
    if (!service.start()) {
        std::fprintf(stderr, "stand-in service: %s\n", qPrintable(service.lastError()));
        return 1;
    }
    QString problem;
    if (!SystemTrust::add(service.caFile(), &problem)) {
        std::fprintf(stderr, "system trust: %s\n", qPrintable(problem));
        return 1;
    }
    service.applyInProcess();
    if (!WebTrust::trustCa(service.caFile(), &problem)) {
        std::fprintf(stderr, "web trust: %s\n", qPrintable(problem));
        return 1;
    }
    QTemporaryDir dir, data;
    const QString clip = dir.filePath(QStringLiteral("soak-red.mp4"));
    if (!bench::makeClip(clip, QStringLiteral("red"), 0.4)) {
        std::fprintf(stderr, "could not make the clip (ffmpeg)\n");
        return 1;
    }
    const QString volume = QStringLiteral("100");
    bench::prepareMainWindowRows({{QStringLiteral("0"), QUrl::fromLocalFile(clip).toString(), QString(), QStringLiteral("own file"), volume},
                                  {QStringLiteral("1"), QStringLiteral("soak-green-1s"), QString(), QStringLiteral("education"), volume},
                                  {QStringLiteral("2"), QStringLiteral("soak-yellow-end1"), QString(), QStringLiteral("YouTube"), volume},
                                  {QStringLiteral("3"), QStringLiteral("soak-blue-1s"), QString(), QStringLiteral("greeting"), volume}},
                                 data);
    const QString token = service.issueTokens().first;
    if (token.isEmpty()) {
        std::fprintf(stderr, "stand-in service issued no token: %s\n", qPrintable(service.lastError()));
        return 1;
    }
    ModernPreferences::Preferences()->Set(QStringLiteral("access_token"), token);

    std::vector<long> program{rssKb()}, renderers{webEngineRssKb().first};
    std::printf("playback_soak --mix: %d cycles (segments) of own file, education video, YouTube page, greeting; RSS at start "
                "%ld kB\n",
                cycles, program.front());
    std::fflush(stdout);
    QElapsedTimer wall;
    wall.start();
    MixLoop *loop = nullptr;
    MixLoop mix(cycles, [&](int index) {
        if ((index + 1) % every != 0)
            return;
        const auto [web, processes] = webEngineRssKb();
        program.push_back(rssKb());
        renderers.push_back(web);
        std::printf("  after %5d cycles: RSS program %ld kB, renderers %ld kB (%d processes), live containers %d, forced %d, %.0f s\n",
                    index + 1, program.back(), web, processes, PlayerContainer::liveCount(), loop->forced(),
                    wall.elapsed() / 1000.0);
        std::fflush(stdout);
    });
    loop = &mix;
    mix.start();
    if (!QTest::qWaitFor([&] { return mix.done(); }, cycles * 40000))
        std::fprintf(stderr, "timed out after %d segments\n", mix.ended());
    if (!QTest::qWaitFor([] { return !existing<BackdropWindow>(); }, 20000))
        std::fprintf(stderr, "the backdrop did not close\n");
    QTest::qWait(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double perHundred = 100.0 / every;
    std::printf("  segments by kind: own file %d, education %d, YouTube %d, greeting %d; clock forced %d times; %.0f s\n",
                mix.endedOfKind(0), mix.endedOfKind(1), mix.endedOfKind(2), mix.endedOfKind(3), mix.forced(),
                wall.elapsed() / 1000.0);
    std::printf("  growth per 100 cycles after the first block: program median %.0f kB, renderers median %.0f kB",
                growthMedian(program) * perHundred, growthMedian(renderers) * perHundred);
    if (program.size() > 2) {
        const double span = double(program.size() - 2) * every / 100.0;
        std::printf("; overall program %.0f kB, renderers %.0f kB", double(program.back() - program[1]) / span,
                    double(renderers.back() - renderers[1]) / span);
    }
    std::printf("\n  live containers after closing: %d\n", PlayerContainer::liveCount());
    SystemTrust::remove();
    return mix.ended() >= cycles ? 0 : 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    bool mix = false;
    for (int i = 1; i < argc; ++i) {
        if (QLatin1String(argv[i]) == QLatin1String("--mix"))
            mix = true;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    if (mix) {
        // The web views keep their trust store in HOME, and share the GL
        // contexts, as in the program.
        WebTrust::usePrivateHome();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        HtmlViewer::prepareProcess();
    }
    QApplication app(argc, argv);
    if (mix)
        return soakMix(!args.isEmpty() ? args.first().toInt() : 300);
    const int cycles = !args.isEmpty() ? args.at(0).toInt() : 1000;
    const int every = qMax(1, cycles / 10);
    const int reopenEvery = args.size() > 1 ? args.at(1).toInt() : 0;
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
