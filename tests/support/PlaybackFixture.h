#pragma once

#include <QColor>
#include <QPointer>
#include <QTest>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "RecordingDialogs.h"
#include <functional>

class BackdropWindow;
class MainWindow;
class ModeTimer;
class QWidget;

// What the playback tests share: short generated clips, a main window to play
// from, dialogs that record their texts, and a clock the test moves.
namespace PlaybackFixture {

// A clip of one colour with a sine tone: H.264 and AAC in MP4; `indexFirst`
// puts the MP4 index before the samples, as for streaming. Empty on failure.
QString makeClip(const QString &dir, const QString &name, const QColor &color, double seconds = 1.5,
                 int width = 160, int height = 90, bool indexFirst = false);
// A clip with sound only.
QString makeSoundOnlyClip(const QString &dir, const QString &name, double seconds = 1.0);

// The source cell the playlist keeps for a file.
QString urlForm(const QString &path);
// A row of five cells: kind, source, "", title, volume.
QStringList row(const QString &kind, const QString &source, const QString &volume = QStringLiteral("100"));

// Prepares the preferences store and a memory keychain (once), then the shared
// main window with those rows.
MainWindow *mainWindowWith(const QList<QStringList> &rows);
// Closes the backdrop and any preview, and lets deferred deletes run.
void closeAll();
// Starts playback from the shared main window, as its Play button does
// (without touching the selection).
BackdropWindow *play();
// Lets deferred deletes run; true when no container is left.
bool containersGone();

// Moves the clock so that now() reads about `seconds` from here on.
void setNow(double seconds);
void advanceClock(double seconds);
void resetClock();

// Waits (bounded) until the timer has fired `count` more times: so many
// status checks or polls have run, however slow the machine.
bool waitForTicks(ModeTimer *timer, int count, int timeoutMs = 20000);

// Waits (bounded) for the step that puts a new container into `holder` (a
// new one may take the address of a deleted one: compare guarded pointers);
// nullptr when none came.
template <class C>
C *nextContainer(const QPointer<C> &holder, QPointer<C> previous, int timeoutMs = 20000)
{
    C *found = nullptr;
    const bool hadPrevious = !previous.isNull();
    (void)QTest::qWaitFor([&] {
        C *now = holder.data();
        if (now && (!hadPrevious || previous.isNull() || now != previous.data()))
            found = now;
        return found != nullptr;
    }, timeoutMs);
    return found;
}

// The columns "volume" (0 to 100) and "player" (0 to 255) with the rows of
// the volume scale every movie container keeps.
void addVolumeScaleRows();

// The average colour of the middle of an image.
QColor centreColour(const QImage &image);
bool near(const QColor &a, const QColor &b, int tolerance = 40);

// The clip colours seen, in order, each once per appearance (black and
// anything else between them is left out): look() is given the colour of
// the screen's centre now.
class ColourLog
{
public:
    explicit ColourLog(QList<QColor> colours) : mColours(std::move(colours)) {}
    void look(const QColor &now);
    QStringList seen;

private:
    QList<QColor> mColours;
};

// The colours shown are the playlist's from its first row on, in its order,
// within two rounds of the loop: a row passed over in the first round (a
// YouTube page that did not start within its ten seconds on a loaded
// machine) shows in the second.
bool inLoopOrder(const QStringList &shown, const QStringList &rows);

// Records every message box; optionally runs code while the box is "open".
class ModalDialogs : public RecordingDialogs
{
public:
    std::function<void()> whileOpen;
    void message(QWidget *parent, const QString &text) override
    {
        RecordingDialogs::message(parent, text);
        if (whileOpen)
            whileOpen();
    }
};

} // namespace PlaybackFixture
