/*
 * Helpers for playback tests: clips are generated by running ffmpeg, the shared main window is
 * prepared once with a temporary data folder and a memory keychain, and the test clock is moved
 * through Clock's test offset. Screen checks average the centre colour of a grabbed image.
 * ColourLog turns a series of such samples into the sequence of clip colours, and inLoopOrder()
 * checks that sequence against the playlist order. closeAll() and containersGone() force deferred
 * deletes through, so a test can see that the players are gone before the next test starts.
 */
#include "PlaybackFixture.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "base/ModernPreferences.h"
#include "playback/BackdropWindow.h"
#include "platform/Clock.h"
#include "MemorySecretStore.h"
#include "platform/ModeTimer.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

namespace PlaybackFixture {

namespace {
bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    // -v error keeps only errors for the warning below; -y overwrites an existing output file.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    // A missing ffmpeg, a run longer than 60 s or a non-zero exit each count as failure.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
        return false;
    }
    return true;
}
} // namespace

QString makeClip(const QString &dir, const QString &name, const QColor &color, double seconds, int width, int height,
                 bool indexFirst)
{
    QString path = QDir(dir).filePath(name);
    QString duration = QString::number(seconds, 'f', 2);
    // color.name() gives "#rrggbb", so mid(1) passes the hex digits alone; seconds are written
    // with two decimals, so 1.5 gives "1.50", and the picture runs at 25 frames a second.
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=0x%1:s=%2x%3:r=25:d=%4").arg(color.name().mid(1)).arg(width).arg(height).arg(duration),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(duration),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                     QStringLiteral("-shortest")};
    // -shortest ends the file with the shorter of picture and tone; +faststart moves the MP4 index
    // to the front after encoding.
    if (indexFirst)
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << path;
    return runFfmpeg(args) ? path : QString();
}

QString makeSoundOnlyClip(const QString &dir, const QString &name, double seconds)
{
    QString path = QDir(dir).filePath(name);
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                     QStringLiteral("-c:a"), QStringLiteral("aac"), path};
    return runFfmpeg(args) ? path : QString();
}

QString urlForm(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

QStringList row(const QString &kind, const QString &source, const QString &volume)
{
    // The third cell is always empty and the title is always "title".
    return QStringList{kind, source, QString(), QStringLiteral("title"), volume};
}

MainWindow *mainWindowWith(const QList<QStringList> &rows)
{
    // Created on the first call only and kept for the whole process, so every test shares one
    // preferences store.
    static std::unique_ptr<QTemporaryDir> data;
    if (!data) {
        data = std::make_unique<QTemporaryDir>();
        // XDG_DATA_HOME is set before the preferences load, so they are read from and written to
        // the temporary folder.
        qputenv("XDG_DATA_HOME", data->path().toUtf8());
        SecretStore::setInstance(new MemorySecretStore);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        ModernPreferences::Preferences()->Load();
    }
    MainWindow *window = shared<MainWindow>();
    SegmentList *list = window->SegmentsList();
    // Each call replaces the playlist rows; the window itself is reused.
    list->RemoveAllRows();
    for (const QStringList &r : rows)
        list->AddRow(r);
    return window;
}

void closeAll()
{
    // The main window stays (it is the program's main window); what played
    // in it or over it goes.
    if (MainWindow *main = existing<MainWindow>()) {
        // Guarded copies, so if closing one container deletes the other, the second check sees
        // null instead of a dangling pointer.
        for (QPointer<MovieContainer> c : {QPointer<MovieContainer>(main->FilePlayer.data()),
                                           QPointer<MovieContainer>(main->ZEKUPlayer.data())}) {
            if (c)
                c->Close();
        }
        main->FilePlayer = nullptr;
        main->ZEKUPlayer = nullptr;
    }
    if (BackdropWindow *backdrop = existing<BackdropWindow>())
        backdrop->close();
    // The short wait lets queued close events run before the deferred deletes are forced through.
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

BackdropWindow *play()
{
    // Needs the main window to exist already, as it does after mainWindowWith(); the backdrop is
    // shown before the main window is hidden.
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    existing<MainWindow>()->hide();
    return backdrop;
}

bool containersGone()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // True only when the deferred deletes have left no live player container.
    return PlayerContainer::liveCount() == 0;
}

void setNow(double seconds)
{
    // The offset is zeroed first so that now() reads real time; the new offset is the target minus
    // real time, so real 1000.0 and target 5.0 give -995.0.
    Clock::setOffsetForTests(0.0);
    Clock::setOffsetForTests(seconds - Clock::now());
}

// Offsets add up, so calling advanceClock(2) twice moves now() forward by 4 seconds.
void advanceClock(double seconds) { Clock::setOffsetForTests(Clock::offsetForTests() + seconds); }
void resetClock() { Clock::setOffsetForTests(0.0); }

bool waitForTicks(ModeTimer *timer, int count, int timeoutMs)
{
    // The guard notices the timer being deleted, which ends the wait early and then reports false.
    QPointer<ModeTimer> guard(timer);
    int ticks = 0;
    QMetaObject::Connection c = QObject::connect(timer, &ModeTimer::action, [&ticks] { ++ticks; });
    const bool done = QTest::qWaitFor([&] { return !guard || ticks >= count; }, timeoutMs);
    QObject::disconnect(c);
    return done && ticks >= count;
}

void addVolumeScaleRows()
{
    // The rows fit volume * 255 / 100 with the fraction dropped: 50 gives 127.5, kept as 127, and
    // 1 gives 2.55, kept as 2.
    QTest::addColumn<qint64>("volume");
    QTest::addColumn<int>("player");
    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("1") << qint64(1) << 2;
    QTest::newRow("50") << qint64(50) << 127;
    QTest::newRow("99") << qint64(99) << 252;
    QTest::newRow("100") << qint64(100) << 255;
}

QColor centreColour(const QImage &image)
{
    // The middle fifth of each side, sampled every 4 pixels: for 160 x 90 that is x 64 to 95 and y
    // 36 to 53, so 8 by 5 = 40 samples; qMax keeps a tiny image's region at least one pixel wide
    // and high.
    QRect r(image.width() * 2 / 5, image.height() * 2 / 5, qMax(1, image.width() / 5), qMax(1, image.height() / 5));
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 4) {
        for (int x = r.left(); x <= r.right(); x += 4) {
            QColor c = image.pixelColor(x, y);
            red += c.red();
            green += c.green();
            blue += c.blue();
            ++n;
        }
    }
    if (n == 0)
        return QColor();
    return QColor(int(red / n), int(green / n), int(blue / n));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    // Each channel is checked separately, so a tolerance of 40 allows a difference of up to 40 in
    // each of red, green and blue.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

void ColourLog::look(const QColor &now)
{
    for (const QColor &c : mColours) {
        // Only the first listed colour near the sample counts; a sample near none of them changes
        // nothing, and a repeat of the last colour seen is not added again.
        if (near(now, c)) {
            if (seen.isEmpty() || seen.last() != c.name())
                seen << c.name();
            return;
        }
    }
}

bool inLoopOrder(const QStringList &shown, const QStringList &rows)
{
    // Matching against two copies of the rows lets the shown sequence wrap around the loop once.
    const QStringList twice = rows + rows;
    int at = 0;
    for (const QString &colour : shown) {
        // Each shown colour must appear after the previous match; with rows red, green, blue and
        // shown red, blue, green, the matches fall at 0, 2 and 4.
        while (at < twice.size() && twice.at(at) != colour)
            ++at;
        if (at == twice.size())
            return false;
        ++at;
    }
    // An empty sequence fails, and so does one that does not start with the first row.
    return !shown.isEmpty() && shown.first() == rows.first();
}

} // namespace PlaybackFixture
