/*
 * Turns clip names into a colour and a length, builds ffmpeg command lines that render a
 * one-colour clip with a 440 Hz tone, and makes each clip file at most once under the work
 * directory's "media" folder. clipAnswer returns a deferred Response whose `later` asks
 * ClipMaker::make for the file. make either reports an existing file at once, or starts one ffmpeg
 * process per missing file and queues further callers for that file in mWaiting until the process
 * ends. Each process writes to a ".part" name that is renamed on success. The finished file is
 * read whole and passed to rangedAnswer, which serves the whole body or one byte range.
 */
#include "Media.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace standin {

namespace {
// Upper bound for an "<N>s" word; the length is clamped to 1..kMaxSeconds.
constexpr int kMaxSeconds = 120;
// When the timer kills ffmpeg, the process ends with a crash exit, so its waiting callers get the
// failure branch with ffmpeg's output.
constexpr int kFfmpegBoundMs = 120000; // a bound for a loaded machine, not an expectation

struct NamedColour {
    const char *name;
    Rgb rgb;
};
// Words are compared exactly after lowercasing, so "Red" matches but "reddish" does not; "grey"
// and "gray" give the same value.
constexpr NamedColour kColours[] = {
    {"black", 0x000000},  {"white", 0xffffff},   {"red", 0xff0000},    {"green", 0x00ff00},
    {"blue", 0x0000ff},   {"yellow", 0xffff00},  {"cyan", 0x00ffff},   {"magenta", 0xff00ff},
    {"orange", 0xff8000}, {"purple", 0x8000ff},  {"pink", 0xff80c0},   {"brown", 0x804000},
    {"teal", 0x008080},   {"grey", 0x808080},    {"gray", 0x808080},
};

// A vivid colour of the name's own: the hue from its MD5.
Rgb hashedColour(const QString &name)
{
    const QByteArray md5 = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // The first two digest bytes, read as a 16-bit big-endian number, give a hue of 0..359.
    const int hue = ((uchar(md5[0]) << 8) | uchar(md5[1])) % 360;
    // h picks one of six 60-degree sectors (0..5) and f the position inside it, scaled to 0..255;
    // for hue 90, h is 1, f is 127 and down is 128, so row {128, 255, 0} gives 0x80ff00.
    const int h = hue / 60, f = (hue % 60) * 255 / 60;
    const int up = f, down = 255 - f;
    // Every row holds one channel at 255 and one at 0, so the result is always fully saturated.
    const int rgb[6][3] = {{255, up, 0}, {down, 255, 0}, {0, 255, up}, {0, down, 255}, {up, 0, 255}, {255, 0, down}};
    return Rgb(rgb[h][0] << 16 | rgb[h][1] << 8 | rgb[h][2]);
}
} // namespace

ClipLook clipLook(const QString &name)
{
    ClipLook look;
    bool coloured = false;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{6}$"));
    static const QRegularExpression length(QStringLiteral("^([0-9]{1,3})s$"));
    // Words are read left to right, and a later colour or length word overrides an earlier one:
    // "red-00ff00-3s-5s" gives green and 5 seconds.
    for (const QString &word : name.split(QLatin1Char('-'))) {
        const QString w = word.toLower();
        for (const NamedColour &c : kColours) {
            if (w == QLatin1String(c.name)) {
                look.colour = c.rgb;
                coloured = true;
            }
        }
        if (hex.match(w).hasMatch()) {
            look.colour = w.toUInt(nullptr, 16);
            coloured = true;
        }
        const QRegularExpressionMatch m = length.match(w);
        if (m.hasMatch())
            look.seconds = qBound(1, m.captured(1).toInt(), kMaxSeconds);
    }
    // The hash covers the whole name, not one word, so "intro-3s" and "intro-4s" get different
    // colours.
    if (!coloured)
        look.colour = hashedColour(name);
    return look;
}

QByteArray colourText(Rgb colour)
{
    // Masks to 24 bits and pads to six lowercase hex digits: 0xff gives "#0000ff".
    return '#' + QByteArray::number(colour & 0xffffff, 16).rightJustified(6, '0');
}

QString Clip::fileName() const
{
    // Every field goes into the name, so clips that differ in any field get separate cached files,
    // e.g. "h264-320x180-ff0000-2s.mp4".
    return QStringLiteral("%1-%2x%3-%4-%5s.%6")
        .arg(kind == Mp4 ? QStringLiteral("h264") : QStringLiteral("vp8"))
        .arg(width)
        .arg(height)
        .arg(QString::fromLatin1(colourText(colour).mid(1)))
        .arg(seconds)
        .arg(kind == Mp4 ? QStringLiteral("mp4") : QStringLiteral("webm"));
}

QStringList Clip::ffmpegArguments(const QString &output) const
{
    const QString d = QString::number(seconds);
    // Both lavfi sources get the same duration; frames run at 25 per second and "-g 25" places a
    // keyframe every second.
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=0x%1:s=%2x%3:r=25:d=%4")
                         .arg(QString::fromLatin1(colourText(colour).mid(1)))
                         .arg(width)
                         .arg(height)
                         .arg(d),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(d),
                     QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("25")};
    // The muxer is named explicitly because the output ends in ".part", from which ffmpeg cannot
    // infer a format. "+faststart" puts the MP4 index at the front.
    if (kind == Mp4) {
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("64k") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
             << QStringLiteral("-f") << QStringLiteral("mp4");
    } else {
        args << QStringLiteral("-c:v") << QStringLiteral("libvpx") << QStringLiteral("-deadline")
             << QStringLiteral("realtime") << QStringLiteral("-cpu-used") << QStringLiteral("8")
             << QStringLiteral("-b:v") << QStringLiteral("200k") << QStringLiteral("-c:a")
             << QStringLiteral("libvorbis") << QStringLiteral("-f") << QStringLiteral("webm");
    }
    // "-y" overwrites a ".part" file left by an earlier attempt.
    args << QStringLiteral("-shortest") << QStringLiteral("-y") << output;
    return args;
}

QByteArray Clip::mimeType() const { return kind == Mp4 ? "video/mp4" : "video/webm"; }

ClipMaker *ClipMaker::instance()
{
    // QPointer turns null if the maker is destroyed, so the next call builds a new one, parented
    // to the application object.
    static QPointer<ClipMaker> maker;
    if (!maker)
        maker = new ClipMaker(QCoreApplication::instance());
    return maker;
}

void ClipMaker::make(const QString &workDir, const Clip &clip, const Done &done)
{
    // The path depends only on workDir and Clip::fileName, so equal clips share one file.
    const QString dir = QDir(workDir).filePath(QStringLiteral("media"));
    const QString file = QDir(dir).filePath(clip.fileName());
    // An existing file is reported synchronously: done runs before make returns.
    if (QFileInfo(file).isFile()) {
        done(file, QString());
        return;
    }
    // A second request for a file that is already being made joins the list instead of starting
    // another process.
    auto waiting = mWaiting.find(file);
    if (waiting != mWaiting.end()) {
        waiting->append(done);
        return;
    }
    // The entry is registered before ffmpeg starts, so callers arriving while it runs find it.
    mWaiting.insert(file, {done});
    QDir().mkpath(dir);

    // Made under a temporary name and renamed: a half-made clip is never served.
    const QString part = file + QStringLiteral(".part");
    auto *ffmpeg = new QProcess(this);
    ffmpeg->setProcessChannelMode(QProcess::MergedChannels);
    // finish can be reached from more than one signal; the "finished" property makes its body run
    // at most once per process, so callers are told once and the process is deleted once.
    auto finish = [this, ffmpeg, file, part](const QString &failure) {
        if (ffmpeg->property("finished").toBool())
            return;
        ffmpeg->setProperty("finished", true);
        QString error = failure;
        if (error.isEmpty()) {
            // QFile::rename does not replace an existing file, so the target is removed first.
            QFile::remove(file);
            if (!QFile::rename(part, file))
                error = QStringLiteral("cannot rename %1").arg(part);
        }
        if (!error.isEmpty())
            QFile::remove(part);
        // take() empties the entry, so after a failure the next make call starts a fresh attempt.
        const QList<Done> callers = mWaiting.take(file);
        for (const Done &d : callers)
            d(error.isEmpty() ? file : QString(), error);
        // deleteLater, because finish runs inside one of the process's own signals.
        ffmpeg->deleteLater();
    };
    connect(ffmpeg, &QProcess::finished, this, [ffmpeg, finish](int code, QProcess::ExitStatus status) {
        // A non-zero exit code or a crash, including the timer's kill, reports ffmpeg's merged
        // output.
        if (status != QProcess::NormalExit || code != 0)
            finish(QStringLiteral("ffmpeg failed: %1").arg(QString::fromLocal8Bit(ffmpeg->readAll()).trimmed()));
        else
            finish(QString());
    });
    connect(ffmpeg, &QProcess::errorOccurred, this, [ffmpeg, finish](QProcess::ProcessError e) {
        // Only a failure to start is handled here; other process errors end in the finished
        // signal.
        if (e == QProcess::FailedToStart)
            finish(QStringLiteral("cannot start ffmpeg: %1").arg(ffmpeg->errorString()));
    });
    // The timer uses the process as its context, so it is dropped when the process is deleted
    // first.
    QTimer::singleShot(kFfmpegBoundMs, ffmpeg, [ffmpeg] { ffmpeg->kill(); });
    ffmpeg->start(QStringLiteral("ffmpeg"), clip.ffmpegArguments(part));
}

Response clipAnswer(const Request &request, const QString &workDir, const Clip &clip)
{
    Response r;
    // The lambda captures copies, so it can run after the caller's request and clip are gone.
    r.later = [request, workDir, clip](const Response::Deliver &deliver) {
        ClipMaker::instance()->make(workDir, clip, [request, clip, deliver](const QString &path, const QString &error) {
            QFile file(path);
            // When there is no error but the open fails, the reason is the file's own error
            // string.
            if (!error.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                deliver(Response::text(500, "text/plain; charset=utf-8",
                                       (error.isEmpty() ? file.errorString() : error).toUtf8()));
                return;
            }
            // The whole file is read into memory before a range is cut from it.
            Response answer = rangedAnswer(request, file.readAll(), clip.mimeType());
            answer.headers.append(qMakePair(QByteArray("X-Standin-Colour"), colourText(clip.colour)));
            deliver(answer);
        });
    };
    return r;
}

Response rangedAnswer(const Request &request, const QByteArray &data, const QByteArray &type)
{
    // The 200 answer with the whole body is the default, and it advertises byte ranges.
    Response r = Response::text(200, type, data);
    r.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    static const QRegularExpression single(QStringLiteral("^bytes=([0-9]*)-([0-9]*)$"));
    const QRegularExpressionMatch m = single.match(QString::fromLatin1(request.header("Range").trimmed()));
    // "bytes=-", several ranges or another unit do not match and get the whole body.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return r; // no range, or one this service does not take: the whole body
    const qint64 size = data.size();
    qint64 first, last;
    // With 1000 bytes, "bytes=-300" gives 700..999, and a suffix longer than the body starts at 0.
    if (m.captured(1).isEmpty()) { // the last N bytes
        first = qMax<qint64>(0, size - m.captured(2).toLongLong());
        last = size - 1;
    } else {
        first = m.captured(1).toLongLong();
        // An end past the body is clamped: "bytes=0-5000" on 1000 bytes gives 0..999.
        last = m.captured(2).isEmpty() ? size - 1 : qMin(size - 1, m.captured(2).toLongLong());
    }
    // "bytes=1000-" on 1000 bytes, "bytes=-0", or any range on an empty body gets 416, with the
    // size in Content-Range.
    if (first >= size || last < first) {
        Response refused = Response::text(416, type, QByteArray());
        refused.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
        return refused;
    }
    r.status = 206;
    // "bytes=100-199" on 1000 bytes sends 100 bytes with "bytes 100-199/1000".
    r.body = data.mid(first, last - first + 1);
    r.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-' +
                                                                 QByteArray::number(last) + '/' +
                                                                 QByteArray::number(size)));
    return r;
}

} // namespace standin
