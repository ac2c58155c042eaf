// CPU seconds per second of playing a 10 s 1080p30 H.264 + AAC clip with
// moving content full screen in the movie player, against gst-play-1.0 with
// ximagesink on the same file; then the same for 2160p on a 3840 x 2160
// screen. Each player runs as a process of its own on an X server the bench
// starts for the size; the player's, the X server's and the sound server's
// CPU are counted over the same window after each start (from 1 s to 1 s
// before the clip's end), with the frames shown in it and the player's peak
// resident memory. Players alternate, 4 rounds; medians and their ratio.
//
//   bench_playback_cpu [--rounds N] [--seconds S] [--sizes 1080,2160]
// Run it inside scripts/test-env.sh (a sound server). KESTROVATV_VIDEO_PATH
// reaches the movie player as it is.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

#include "platform/MoviePlayer.h"
#include "platform/VideoFrameView.h"

namespace {

// ---- the player under test, in a process of its own ----------------------

class PaintCounter : public QObject
{
public:
    qint64 paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

int playOne(int argc, char *argv[], const QString &clip)
{
    QApplication app(argc, argv);
    // A full-screen window holds the player, as the backdrop's container does.
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    MoviePlayer player(&window);
    player.setOption(QStringLiteral("stretchToFit"), true);
    player.setGeometry(window.rect());
    window.showFullScreen();
    PaintCounter counter;
    if (auto *view = player.findChild<VideoFrameView *>())
        view->installEventFilter(&counter);
    const bool sink = MoviePlayer::videoPath() == MoviePlayer::VideoPath::Sink;
    std::printf("path %s\n", sink ? "sink" : "widget");
    auto report = [&] {
        // Frames painted on the sink path; on the widget path the frames the
        // video widget was handed (it paints on its own).
        std::printf("frames %lld\n", static_cast<long long>(sink ? counter.paints : player.framesShown()));
        std::fflush(stdout);
    };
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, report);
    ticks.start(250);
    QObject::connect(&player, &MoviePlayer::Stop, &app, [&] {
        report();
        app.quit();
    });
    player.setMovie(QUrl::fromLocalFile(clip));
    player.play();
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}

// ---- measuring ------------------------------------------------------------

double ticksPerSecond() { return double(sysconf(_SC_CLK_TCK)); }

// User and system CPU seconds of a process so far; nothing once it has gone.
std::optional<double> cpuOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = f.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return (fields[11].toDouble() + fields[12].toDouble()) / ticksPerSecond();
}

// Peak resident memory in MiB.
double peakRssOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The process that listens on a Unix socket at `path`.
qint64 pidListeningOn(const QString &path)
{
    QFile unix(QStringLiteral("/proc/net/unix"));
    if (!unix.open(QIODevice::ReadOnly))
        return 0;
    QByteArray inode;
    for (const QByteArray &line : unix.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && f[7] == path.toLocal8Bit())
            inode = f[6];
    }
    if (inode.isEmpty())
        return 0;
    const QString wanted = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget().endsWith(wanted) || QFile::symLinkTarget(fd.filePath()) == wanted)
                return id;
        }
    }
    return 0;
}

struct Run {
    double cpuPerSecond = 0, playerPerSecond = 0, xPerSecond = 0, soundPerSecond = 0;
    double fps = 0, peakMiB = 0;
    bool ok = false;
};

// Starts `program`, and counts over [start + lead, start + lead + window]:
// its CPU, the X server's and the sound server's, and the frames its output
// reports (a running count per line for ours; one line per picture put on
// the screen for gst-play-1.0).
Run measure(const QString &program, const QStringList &args, const QProcessEnvironment &env, qint64 xPid, qint64 soundPid,
            double lead, double window, bool countLines)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    p.start(program, args);
    clock.start();
    Run run;
    if (!p.waitForStarted(20000))
        return run;
    const qint64 pid = p.processId();
    std::optional<double> c0, x0, s0, c1, x1, s1;
    qint64 frames = 0, frames0 = -1, frames1 = -1;
    QByteArray pending;
    double started = -1, ended = -1;
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        p.waitForReadyRead(20);
        pending += p.readAll();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (countLines) {
                if (line.contains("XShmPutImage") || line.contains(" XPutImage"))
                    ++frames;
            } else if (line.startsWith("frames ")) {
                frames = line.mid(7).trimmed().toLongLong();
            }
        }
        const double t = clock.elapsed() / 1000.0;
        if (started < 0 && t >= lead) {
            started = t, c0 = cpuOf(pid), x0 = cpuOf(xPid), s0 = cpuOf(soundPid), frames0 = frames;
        } else if (started >= 0 && ended < 0 && t >= lead + window) {
            ended = t, c1 = cpuOf(pid), x1 = cpuOf(xPid), s1 = cpuOf(soundPid), frames1 = frames;
        }
        const double rss = peakRssOf(pid);
        run.peakMiB = std::max(run.peakMiB, rss);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (!c0 || !c1 || ended < 0)
        return run;
    const double span = ended - started;
    run.playerPerSecond = (*c1 - *c0) / span;
    run.xPerSecond = x0 && x1 ? (*x1 - *x0) / span : 0;
    run.soundPerSecond = s0 && s1 ? (*s1 - *s0) / span : 0;
    run.cpuPerSecond = run.playerPerSecond + run.xPerSecond + run.soundPerSecond;
    run.fps = double(frames1 - frames0) / span;
    run.ok = true;
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

bool makeClip(const QString &path, const QString &size, double seconds)
{
    // testsrc2 moves in every frame: a flat picture costs nothing to decode.
    QProcess ffmpeg;
    const QString d = QString::number(seconds, 'f', 2);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=s=%1:r=30:d=%2").arg(size, d), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(d),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  QStringLiteral("-shortest"), path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

// An X server of its own with one screen of `size`; ends with the object.
class XServer
{
public:
    XServer(const QString &size, const QString &fdFile)
    {
        mProcess.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                              QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1x24 -nolisten tcp 3>'%2' 2>/dev/null")
                                                  .arg(size, fdFile)});
        for (int i = 0; i < 600 && mDisplay.isEmpty(); ++i) {
            QThread::msleep(50);
            QFile f(fdFile);
            if (f.open(QIODevice::ReadOnly))
                mDisplay = QString::fromLatin1(f.readAll()).trimmed();
        }
    }
    ~XServer()
    {
        mProcess.terminate();
        if (!mProcess.waitForFinished(5000))
            mProcess.kill();
        mProcess.waitForFinished(5000);
    }
    QString display() const { return mDisplay.isEmpty() ? QString() : QStringLiteral(":") + mDisplay; }
    qint64 pid() const { return mProcess.processId(); }

private:
    QProcess mProcess;
    QString mDisplay;
};

void print(const char *who, int round, const Run &r)
{
    if (!r.ok) {
        std::printf("  round %d %-12s did not run to the end of its window\n", round, who);
        return;
    }
    std::printf("  round %d %-12s %.3f CPU-s/s (player %.3f, X %.3f, sound %.3f), %.1f frames/s, peak RSS %.0f MiB\n", round,
                who, r.cpuPerSecond, r.playerPerSecond, r.xPerSecond, r.soundPerSecond, r.fps, r.peakMiB);
    std::fflush(stdout);
}

int bench(const QStringList &args, const QString &self)
{
    int rounds = 4;
    double seconds = 10.0;
    QStringList sizes{QStringLiteral("1080"), QStringLiteral("2160")};
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--sizes"))
            sizes = args[i + 1].split(QLatin1Char(','));
    }
    QTemporaryDir dir;
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    const QString pulse = base.value(QStringLiteral("PULSE_RUNTIME_PATH"),
                                     base.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/pulse"));
    const qint64 soundPid = pidListeningOn(pulse + QStringLiteral("/native"));
    std::printf("playback_cpu: %.0f s clips, %d rounds, sound server %s, load average at start %s\n", seconds, rounds,
                soundPid ? qPrintable(QStringLiteral("pid %1").arg(soundPid)) : "not found (not counted)", qPrintable(loadAverage()));
    const double lead = 1.0, window = seconds - 2.0;
    for (const QString &lines : sizes) {
        const bool uhd = lines == QLatin1String("2160");
        const QString size = uhd ? QStringLiteral("3840x2160") : QStringLiteral("1920x1080");
        const QString clip = dir.filePath(QStringLiteral("clip-%1.mp4").arg(lines));
        if (!makeClip(clip, size, seconds)) {
            std::fprintf(stderr, "could not make the %s clip (ffmpeg)\n", qPrintable(size));
            return 1;
        }
        XServer x(size, dir.filePath(QStringLiteral("display-%1").arg(lines)));
        if (x.display().isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcessEnvironment gstEnv = env;
        gstEnv.insert(QStringLiteral("GST_DEBUG"), QStringLiteral("ximagesink:6"));
        gstEnv.insert(QStringLiteral("GST_DEBUG_NO_COLOR"), QStringLiteral("1"));
        std::printf("%s H.264 + AAC at 30 frames/s on a %s screen, window %.0f s from 1 s after each start:\n", qPrintable(size),
                    qPrintable(size), window);
        std::vector<double> ours, theirs, oursFps, theirsFps, oursRss, theirsRss, oursPerFrame, theirsPerFrame;
        auto perFrame = [](const Run &r) { return r.fps > 0 ? 1000.0 * r.cpuPerSecond / r.fps : 0.0; };
        for (int round = 1; round <= rounds; ++round) {
            // Alternated: every other round the plain player goes first.
            for (int turn = 0; turn < 2; ++turn) {
                const bool gst = (turn == 0) == (round % 2 == 0);
                if (gst) {
                    const Run r = measure(QStringLiteral("gst-play-1.0"),
                                          {QStringLiteral("--no-interactive"), QStringLiteral("--videosink=ximagesink"), clip}, gstEnv,
                                          x.pid(), soundPid, lead, window, true);
                    print("gst-play-1.0", round, r);
                    if (r.ok)
                        theirs.push_back(r.cpuPerSecond), theirsFps.push_back(r.fps), theirsRss.push_back(r.peakMiB),
                            theirsPerFrame.push_back(perFrame(r));
                } else {
                    const Run r = measure(self, {QStringLiteral("--play"), clip}, env, x.pid(), soundPid, lead, window, false);
                    print("MoviePlayer", round, r);
                    if (r.ok)
                        ours.push_back(r.cpuPerSecond), oursFps.push_back(r.fps), oursRss.push_back(r.peakMiB),
                            oursPerFrame.push_back(perFrame(r));
                }
            }
        }
        const double o = median(ours), t = median(theirs);
        std::printf("  medians: MoviePlayer %.3f CPU-s/s at %.1f frames/s, peak RSS %.0f MiB; gst-play-1.0 %.3f CPU-s/s at %.1f "
                    "frames/s, peak RSS %.0f MiB\n",
                    o, median(oursFps), median(oursRss), t, median(theirsFps), median(theirsRss));
        if (t > 0) {
            std::printf("  ratio MoviePlayer / gst-play-1.0: %.2f\n", o / t);
            // A player that drops frames is cheaper per second; per frame shown it is not.
            const double of = median(oursPerFrame), tf = median(theirsPerFrame);
            std::printf("  CPU-ms per frame shown: MoviePlayer %.1f, gst-play-1.0 %.1f, ratio %.2f\n", of, tf, tf > 0 ? of / tf : 0.0);
        } else {
            std::printf("  gst-play-1.0 did not run (packages gstreamer1.0-plugins-base-apps and gstreamer1.0-x)\n");
        }
        std::fflush(stdout);
    }
    std::printf("load average at the end %s\n", qPrintable(loadAverage()));
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && QByteArray(argv[1]) == "--play")
        return playOne(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    return bench(app.arguments().mid(1), app.applicationFilePath());
}
