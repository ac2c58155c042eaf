// The YouTube container against the stand-in service's player page: the
// address, the title protocol in the backdrop and in a preview, the click
// that gives the page its gesture, the closing, the editing commands.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <csignal>
#include <memory>
#include <unistd.h>

#include "PlaybackFixture.h"
#include "StandinService.h"
#include "SuiteMain.h"
#include "WebTrust.h"
#include "base/MainMenuBar.h"
#include "platform/Clock.h"
#include "platform/HtmlViewer.h"
#include "platform/ModeTimer.h"
#include "platform/PointerInput.h"
#include "platform/PointerInput_native.h"
#include "platform/Shared.h"
#include "playback/BackdropWindow.h"
#include "playlist/MainWindow.h"
#include "playlist/PreviewCanvas.h"
#include "playlist/SegmentList.h"

using namespace PlaybackFixture;

namespace {
constexpr int kBound = 20000; // a bound for a loaded machine, not an expectation

// What the page's script says, waited for.
QVariant js(YouTubeContainer *c, const QString &script)
{
    // The answer may come after the wait gave up: it lands in state of its own.
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QPointer<YouTubeContainer> guard(c);
    c->HTMLViewer1()->page()->runJavaScript(script, [answer](const QVariant &v) {
        answer->first = true;
        answer->second = v;
    });
    if (!QTest::qWaitFor([&] { return answer->first || !guard; }, kBound))
        return QVariant();
    return answer->second;
}

bool jsBecomes(YouTubeContainer *c, const QString &script, const QVariant &expected)
{
    return QTest::qWaitFor([&] { return js(c, script) == expected; }, kBound);
}

// The renderer processes this test program started (children of its web
// engine's helpers included).
QList<qint64> rendererPids()
{
    QHash<qint64, qint64> parents;
    QSet<qint64> renderers;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toLongLong());
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=renderer"))
            renderers.insert(pid);
    }
    QList<qint64> ours;
    for (qint64 pid : renderers) {
        for (qint64 p = parents.value(pid); p > 1; p = parents.value(p)) {
            if (p == qint64(getpid())) {
                ours << pid;
                break;
            }
        }
    }
    return ours;
}

int rendererProcesses() { return int(rendererPids().size()); }

// Every address the program hands to the system's handlers (the desktop's
// URL opener, a registered protocol), for the schemes a page may try.
class UrlHandlerRecorder : public QObject
{
    Q_OBJECT
public:
    static QStringList schemes()
    {
        return {QStringLiteral("kestrovatv-nowhere"), QStringLiteral("mailto"), QStringLiteral("http"),
                QStringLiteral("https")};
    }
    UrlHandlerRecorder()
    {
        for (const QString &scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlHandlerRecorder() override
    {
        for (const QString &scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
    QString text() const
    {
        QStringList all;
        for (const QUrl &url : opened)
            all << url.toString();
        return all.join(QLatin1Char(' '));
    }
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The colour choosers the web view makes, counted as they are shown.
class ColourDialogWatch : public QObject
{
public:
    ColourDialogWatch() { qApp->installEventFilter(this); }
    ~ColourDialogWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;
    // Pressed until a chooser has been shown (input may reach the page only
    // once it is drawn); false when none came or the page went first.
    // The view's input widget is taken anew for each press: it changes with
    // the page.
    bool pressUntilShown(QWebEngineView *view)
    {
        QPointer<QWebEngineView> guard(view);
        return QTest::qWaitFor([&] {
            if (shown == 0 && guard && guard->focusProxy()) {
                QTest::mouseClick(guard->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
                QTest::qWait(300);
            }
            return shown > 0;
        }, kBound);
    }
    // None exists, and no window is modal.
    static bool allGone()
    {
        if (QApplication::activeModalWidget())
            return false;
        const QWidgetList all = QApplication::allWidgets();
        return std::none_of(all.begin(), all.end(), [](QWidget *w) { return qobject_cast<QColorDialog *>(w); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QColorDialog *>(watched))
            ++shown;
        return false;
    }
};

// A page on the service's host with a colour input over the whole page:
// a click anywhere opens its chooser.
const QByteArray kColourPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>READY</title>
<style>html, body { margin: 0; height: 100%; background: #000; }
#colour { position: fixed; left: 0; top: 0; width: 100%; height: 100%; border: 0; padding: 0; }</style></head>
<body><input id="colour" type="color" value="#00ff00">
<script>window.standinPickers = 0;
document.getElementById('colour').addEventListener('click', function () { window.standinPickers += 1; });</script>
</body></html>
)";

QJsonObject htmlScript(const QString &path, const QByteArray &page)
{
    return QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("status"), 200},
                       {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"),
                                                                QStringLiteral("text/html; charset=utf-8")}}},
                       {QStringLiteral("body"), QString::fromUtf8(page)}};
}

// A window that records the mouse buttons it is given.
class ClickTarget : public QWidget
{
public:
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent *e) override { record(QStringLiteral("press"), e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record(QStringLiteral("release"), e); }

private:
    void record(const QString &what, QMouseEvent *e)
    {
        events << QStringLiteral("%1 %2 %3,%4").arg(what).arg(int(e->button())).arg(e->position().x()).arg(e->position().y());
    }
};

// One status tick as the test saw it, right after the container's own check.
struct Tick {
    double now;
    QString title;
    bool ended;
};
} // namespace

class TestYouTubeContainer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickArithmetic_data();
    void clickArithmetic();
    void pointerClickReachesTheWidgetUnderIt();
    void playerPageAddress_data();
    void playerPageAddress();
    void dotIdsAskForNoPage_data();
    void dotIdsAskForNoPage();
    void pageDialogsAreAnsweredWithoutShowingAndTheLoopGoesOn();
    void closingWhileADialogOfTheViewRunsWaitsForItsLoop();
    void titleProtocol_data();
    void titleProtocol();
    void backdropPagePlaysByItselfAndParksThePointer();
    void previewWritesItsVolumeIntoTheSelectedRow();
    void previewWithoutSelectionWritesNothing();
    void previewNeverClicksNorEnds();
    void closingEndsTheViewerAndItsRenderer();
    void editMenuReachesTheFocusedViewer();
    void pageGoesNowhereOfItsOwn_data();
    void pageGoesNowhereOfItsOwn();
    void colourChooserNeverHoldsTheKeys_data();
    void colourChooserNeverHoldsTheKeys();
    void colourChooserInAPreviewLeavesTheMainWindowFree();
    void killedRendererEndsTheSegmentAndTheLoopGoesOn();

private:
    // The shared main window with the rows, a backdrop playing them.
    YouTubeContainer *backdropPlaying(const QString &id, const QString &volume = QStringLiteral("70"));
    // A preview over the main window's preview box, held the way the main
    // window holds it.
    YouTubeContainer *preview(const QString &id, qint64 volume = 70, bool start = true);
    // Records every status tick of the container from now on.
    void recordTicks(YouTubeContainer *c);

    StandinService mService;
    QList<Tick> mTicks;
    QMetaObject::Connection mTickRecorder;
};

void TestYouTubeContainer::initTestCase()
{
    QVERIFY2(mService.start(), qPrintable(mService.lastError()));
    mService.applyInProcess();
    QString error;
    QVERIFY2(WebTrust::trustCa(mService.caFile(), &error), qPrintable(error));
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    MainWindow *main = mainWindowWith({});
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void TestYouTubeContainer::init()
{
    mService.resetScripts();
    resetClock();
    mTicks.clear();
    mService.clearLog();
    QCursor::setPos(100, 100);
}

void TestYouTubeContainer::cleanup()
{
    QObject::disconnect(mTickRecorder);
    if (MainWindow *main = existing<MainWindow>()) {
        if (main->YouTubePlayer)
            main->YouTubePlayer->Close();
        main->YouTubePlayer = nullptr;
    }
    closeAll();
    QVERIFY(QTest::qWaitFor([] { return containersGone(); }, kBound));
    if (MainWindow *main = existing<MainWindow>())
        main->show();
    resetClock();
}

YouTubeContainer *TestYouTubeContainer::backdropPlaying(const QString &id, const QString &volume)
{
    mainWindowWith({row(QStringLiteral("2"), id, volume)});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    if (!QTest::qWaitFor([&] { return backdrop->YouTubePlayer != nullptr; }, kBound))
        return nullptr;
    // Held back: the segment does not end by itself while the test looks.
    setNow(backdrop->YouTubePlayer->StartTime - 60.0);
    return backdrop->YouTubePlayer;
}

YouTubeContainer *TestYouTubeContainer::preview(const QString &id, qint64 volume, bool start)
{
    MainWindow *main = existing<MainWindow>();
    auto *c = new YouTubeContainer;
    main->YouTubePlayer = c;
    main->holdPreview(c);
    c->IsPreview = true;
    c->VideoID = id;
    c->Volume = volume;
    const QRect box = main->PreviewBox()->geometry();
    const QPoint at = main->PreviewBox()->parentWidget()->mapTo(main, box.topLeft());
    c->EmbedWithin(main, at.x() + 20, at.y() + 20, box.width() - 40, box.height() - 40);
    if (start)
        c->RepositionTimer()->setMode(ModeTimer::Single);
    return c;
}

void TestYouTubeContainer::recordTicks(YouTubeContainer *c)
{
    // Connected after the container's own handler: it sees the tick's outcome.
    mTickRecorder = connect(c->StatusCheckTimer(), &ModeTimer::action, this, [this, c] {
        mTicks.append({Clock::now(), c->YouTubeStatus, c->isClosed()});
    });
}

// The synthetic click: 2 pixels inside screen 0's bottom-right corner in
// device pixels, normalised by the size in points for mouse_event, then the
// pointer parked in the corner.
void TestYouTubeContainer::clickArithmetic_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<qint64>("dx");
    QTest::addColumn<qint64>("dy");
    QTest::addColumn<QPoint>("park");
    // Just below 65535: 2 pixels' worth inside the corner.
    QTest::newRow("1920 x 1080 at 1") << 1920.0 << 1080.0 << 1.0 << QPoint(1918, 1078) << qint64(65466)
                                      << qint64(65413) << QPoint(1920, 1080);
    // About one and a half times 65535: past the corner.
    QTest::newRow("1280 x 720 at 1.5") << 1280.0 << 720.0 << 1.5 << QPoint(1918, 1078) << qint64(98200)
                                       << qint64(98120) << QPoint(1920, 1080);
    QTest::newRow("1536 x 864 at 1.25") << 1536.0 << 864.0 << 1.25 << QPoint(1918, 1078) << qint64(81833)
                                        << qint64(81767) << QPoint(1920, 1080);
}

void TestYouTubeContainer::clickArithmetic()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, scale);
    QFETCH(QPoint, click);
    QFETCH(qint64, dx);
    QFETCH(qint64, dy);
    QFETCH(QPoint, park);
    const YouTubeContainer::ClickPoints points = YouTubeContainer::syntheticClickPoints(width, height, scale);
    QCOMPARE(points.click, click);
    QCOMPARE(points.park, park);
    const PointerInputNative::MouseEvent event =
        PointerInputNative::absoluteLeftClick(points.click.x(), points.click.y(), width, height);
    QCOMPARE(event.flags, 0x8007ul);
    QCOMPARE(qint64(event.dx), dx);
    QCOMPARE(qint64(event.dy), dy);
    QCOMPARE(event.data, 0ul);
    QCOMPARE(event.extra, 0ull);
}

// Here the click moves the pointer and hands a press and a release to the
// widget under the point; moving alone clicks nothing.
void TestYouTubeContainer::pointerClickReachesTheWidgetUnderIt()
{
    QCOMPARE(PointerInput::screen0ScaleFactor(), 1.0); // device pixels are points here
    ClickTarget target;
    target.setGeometry(200, 150, 300, 200);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    const QPoint inside = target.mapToGlobal(QPoint(50, 60));
    QVERIFY(PointerInput::moveTo(inside.x(), inside.y()));
    QTest::qWait(100);
    QCOMPARE(QCursor::pos(), inside);
    QVERIFY(target.events.isEmpty());
    QVERIFY(PointerInput::click(inside.x() + 10, inside.y() + 5));
    QVERIFY(QTest::qWaitFor([&] { return target.events.size() >= 2; }, kBound));
    QCOMPARE(target.events, (QStringList{"press 1 60,65", "release 1 60,65"}));
    QCOMPARE(QCursor::pos(), inside + QPoint(10, 5));
    // Outside every window of the program: the pointer moves, nothing is clicked.
    target.events.clear();
    QVERIFY(PointerInput::click(1800, 1000));
    QTest::qWait(100);
    QVERIFY(target.events.isEmpty());
    QCOMPARE(QCursor::pos(), QPoint(1800, 1000));
}

void TestYouTubeContainer::playerPageAddress_data()
{
    QTest::addColumn<bool>("isPreview");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("path"); // as the service receives it
    QTest::addColumn<QString>("segment"); // the id as the service decodes it
    QTest::newRow("backdrop") << false << "abc" << "70" << "/youtube/abc/70" << "abc";
    QTest::newRow("preview") << true << "abc" << "70" << "/youtube/abc/70?controls=1" << "abc";
    QTest::newRow("volume 0") << false << "abc" << "0" << "/youtube/abc/0" << "abc";
    QTest::newRow("an ordinary id") << false << "Xy_12-ab3.Cd" << "70" << "/youtube/Xy_12-ab3.Cd/70" << "Xy_12-ab3.Cd";
    QTest::newRow("an id that is no path") << true << "a/b?c#d" << "70" << "/youtube/a%2Fb%3Fc%23d/70?controls=1"
                                           << "a/b?c#d";
    QTest::newRow("a slash") << false << "a/b" << "70" << "/youtube/a%2Fb/70" << "a/b";
    QTest::newRow("a percent sign") << false << "%" << "70" << "/youtube/%25/70" << "%";
    QTest::newRow("a query") << false << "?x" << "70" << "/youtube/%3Fx/70" << "?x";
    QTest::newRow("dots inside") << false << "a..b" << "70" << "/youtube/a..b/70" << "a..b";
}

void TestYouTubeContainer::playerPageAddress()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    QFETCH(bool, isPreview);
    QFETCH(QString, id);
    QFETCH(QString, volume);
    QFETCH(QString, path);
    QFETCH(QString, segment);
    YouTubeContainer *c = isPreview ? preview(id, volume.toLongLong()) : backdropPlaying(id, volume);
    QVERIFY(c);
    QCOMPARE(c->playerPageUrl().toString(QUrl::FullyEncoded),
             QStringLiteral("https://%1%2").arg(mService.host(), path));
    QVERIFY(QTest::qWaitFor([&] { return !mService.requests().isEmpty(); }, kBound));
    const QList<StandinRequest> log = mService.requests();
    QCOMPARE(log.first().method, QByteArray("GET"));
    QCOMPARE(log.first().path, path);
    QCOMPARE(QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), 2, 2).toUtf8()), segment);
    // The page itself answered (its title, not an error page's).
    QPointer<YouTubeContainer> guard(c);
    QVERIFY(QTest::qWaitFor([&] {
        return !guard || c->YouTubeStatus == QLatin1String("READY") || c->YouTubeStatus == QLatin1String("PLAYING");
    }, kBound));
    QVERIFY(guard);
}

// "." and ".." are dot segments however they are written (%2E included):
// the page asked would be another one (/youtube/70, /70). No page is asked;
// the segment ends after its ten seconds and the next row's page is the
// first request the service sees.
void TestYouTubeContainer::dotIdsAskForNoPage_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow(".") << ".";
    QTest::newRow("..") << "..";
}

void TestYouTubeContainer::dotIdsAskForNoPage()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    QFETCH(QString, id);
    mainWindowWith({row(QStringLiteral("2"), id, QStringLiteral("70")),
                    row(QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("70"))});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->YouTubePlayer != nullptr; }, kBound));
    QPointer<YouTubeContainer> c = backdrop->YouTubePlayer.data();
    setNow(c->StartTime - 60.0);
    QVERIFY(c->playerPageUrl().isEmpty());
    // The status checks run from the moment the page would have been asked.
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 2));
    setNow(c->StartTime + 10.3);
    YouTubeContainer *next = nextContainer(backdrop->YouTubePlayer, c);
    QVERIFY(next);
    QCOMPARE(next->VideoID, QStringLiteral("abc"));
    QVERIFY(QTest::qWaitFor([&] { return !mService.requests().isEmpty(); }, kBound));
    QCOMPARE(mService.requests().first().path, QStringLiteral("/youtube/abc/70"));
}

// A page that calls alert(), confirm() and prompt() and holds itself with a
// beforeunload handler: the answers come at once (dismissed, cancelled,
// cancelled; leaving allowed, so its reload goes out), no dialog exists, the
// segment ends after its ten seconds, the next one plays, and the blank
// page's base file is gone.
void TestYouTubeContainer::pageDialogsAreAnsweredWithoutShowingAndTheLoopGoesOn()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    const QString id = QStringLiteral("never-dialogs");
    const QString path = QStringLiteral("/youtube/never-dialogs/70");
    YouTubeContainer *c = backdropPlaying(id);
    QVERIFY(c);
    QPointer<YouTubeContainer> guard(c);
    const double start = c->StartTime;
    const QString base = c->blankPageBase().toLocalFile();
    QVERIFY(base.startsWith(QDir::tempPath() + QLatin1Char('/')));
    QVERIFY(!QFile::exists(base));
    QVERIFY(jsBecomes(c, QStringLiteral("window.standinDialogs"), QStringLiteral("alerted,false,null")));
    // A click (the synthetic one lands before the page is there) makes the
    // page reload itself: asked to leave, it left.
    QCOMPARE(mService.requests(path).size(), 1);
    auto *view = c->HTMLViewer1()->findChild<QWebEngineView *>();
    QVERIFY(view && view->focusProxy());
    // Clicked again until the page has one (input may reach it only once it
    // is drawn); it reloads at its first click only.
    QVERIFY(QTest::qWaitFor([&] {
        if (mService.requests(path).size() >= 2)
            return true;
        QTest::mouseMove(view->focusProxy(), QPoint(20, 20));
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(500);
        return mService.requests(path).size() >= 2;
    }, kBound));
    QVERIFY(jsBecomes(c, QStringLiteral("window.standinDialogs"), QStringLiteral("alerted,false,null")));
    QVERIFY(c->findChildren<QDialog *>().isEmpty());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QDialog *>(w) || !w->isVisible(), qPrintable(w->windowTitle()));
    QCOMPARE(c->YouTubeStatus, QStringLiteral("READY"));
    BackdropWindow *backdrop = existing<BackdropWindow>();
    QPointer<YouTubeContainer> held = backdrop->YouTubePlayer.data();
    QCOMPARE(held.data(), c);
    const int asked = mService.requests(path).size();
    setNow(start + 10.3);
    QVERIFY(QTest::qWaitFor([&] { return !guard; }, kBound));
    // The same row again: its page is asked anew.
    YouTubeContainer *next = nextContainer(backdrop->YouTubePlayer, held);
    QVERIFY(next);
    QVERIFY(QTest::qWaitFor([&] { return mService.requests(path).size() > asked; }, kBound));
    QVERIFY(!QFile::exists(base));
    QVERIFY(!QFile::exists(next->blankPageBase().toLocalFile()));
}

// However a dialog of the web view comes (the viewer cancels those it sees,
// this one holds on), a container closed inside that dialog's event loop is
// deleted only once the loop has ended.
void TestYouTubeContainer::closingWhileADialogOfTheViewRunsWaitsForItsLoop()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    YouTubeContainer *c = backdropPlaying(QStringLiteral("never"));
    QVERIFY(c);
    QPointer<YouTubeContainer> guard(c);
    auto *view = c->HTMLViewer1()->findChild<QWebEngineView *>();
    QVERIFY(view);

    // A dialog that takes no cancel: it ends only when the test says so.
    class StubbornDialog : public QDialog
    {
    public:
        using QDialog::QDialog;
        int cancels = 0;
        void reject() override { ++cancels; }
    };
    bool deletedInsideTheLoop = true;
    bool loopEnded = false;
    bool keptOffScreen = false;
    int cancels = 0;
    QTimer::singleShot(0, view, [&, view] {
        StubbornDialog dialog(view);
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [&] {
            keptOffScreen = dialog.testAttribute(Qt::WA_DontShowOnScreen);
            guard->Close();
            QTimer::singleShot(0, &dialog, [&] {
                // What the loop does between events: deferred deletes posted in it run.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                deletedInsideTheLoop = guard.isNull();
                cancels = dialog.cancels;
                dialog.done(QDialog::Accepted);
            });
        });
        dialog.exec();
        loopEnded = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return loopEnded; }, kBound));
    QVERIFY(keptOffScreen);
    QVERIFY(cancels >= 1);
    QVERIFY(!deletedInsideTheLoop);
    QVERIFY(QTest::qWaitFor([&] { return !guard; }, kBound));
}

// The backdrop's ends, each checked against every tick: the segment ends at
// the first tick at which the title is not "PLAYING" and the clock has passed
// StartTime + 10 s, and at no other.
void TestYouTubeContainer::titleProtocol_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("scenario");
    QTest::newRow("READY only") << "never" << "ready";
    QTest::newRow("PLAYING from 5 s to the page's end") << "green-end8" << "playing until the end";
    QTest::newRow("PLAYING left at 6 s") << "blue-end1" << "left at 6";
    QTest::newRow("a numeric title") << "never" << "numeric";
}

void TestYouTubeContainer::titleProtocol()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    QFETCH(QString, id);
    QFETCH(QString, scenario);
    // A selected row (starting playback this way leaves it selected).
    MainWindow *main = mainWindowWith({row(QStringLiteral("2"), id, QStringLiteral("70"))});
    main->SegmentsList()->setListIndex(0);
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    QVERIFY(QTest::qWaitFor([&] { return backdrop->YouTubePlayer != nullptr; }, kBound));
    QPointer<YouTubeContainer> c = backdrop->YouTubePlayer.data();
    const double start = c->StartTime;
    // Held back until the test moves the clock on, however slowly the page loads.
    setNow(start - 60.0);
    const QString playlist = main->SegmentsList()->text();
    recordTicks(c);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 1));
    const auto ticksWhere = [&](const std::function<bool(const Tick &)> &test) {
        return std::count_if(mTicks.cbegin(), mTicks.cend(), test);
    };
    // One more tick, or the end that came first.
    const auto tick = [&] { return c && (waitForTicks(c->StatusCheckTimer(), 1) || !c || c->isClosed()); };
    const QString before = scenario == QLatin1String("numeric") ? QStringLiteral("55") : QStringLiteral("READY");

    if (scenario == QLatin1String("ready") || scenario == QLatin1String("numeric")) {
        if (scenario == QLatin1String("numeric")) {
            js(c, QStringLiteral("document.title = '55'"));
            QVERIFY(QTest::qWaitFor([&] { return c->YouTubeStatus == QLatin1String("55"); }, kBound));
        }
        setNow(start + 9.0);
        QVERIFY(tick());
        QVERIFY(tick());
        // The rule was tried before its time.
        QVERIFY(ticksWhere([&](const Tick &t) { return t.title == before && t.now > start + 8.9 && t.now <= start + 10.0; }));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !c || c->YouTubeStatus == QLatin1String("PLAYING"); }, kBound));
        QVERIFY2(c, "the page never played");
        setNow(start + 5.0);
        if (scenario == QLatin1String("playing until the end")) {
            QVERIFY(tick());
            setNow(start + 60.0);
            QVERIFY(tick());
            QVERIFY(tick());
            // "PLAYING" holds the segment past its ten seconds.
            QVERIFY2(ticksWhere([&](const Tick &t) { return t.title == QLatin1String("PLAYING") && t.now > start + 59.0; }),
                     "the page ended before the test moved the clock on");
            QVERIFY(QTest::qWaitFor([&] { return !c || c->isClosed(); }, kBound));
            QCOMPARE(mTicks.last().title, QStringLiteral("ENDED"));
            QCOMPARE(mTicks.at(mTicks.size() - 2).title, QStringLiteral("PLAYING")); // the first tick after the change
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !c || c->YouTubeStatus == QLatin1String("ENDED"); }, kBound));
            QVERIFY(c);
            setNow(start + 6.0);
            QVERIFY(tick());
            QVERIFY(tick());
            QVERIFY(ticksWhere([&](const Tick &t) { return t.title == QLatin1String("ENDED") && t.now <= start + 10.0; }));
        }
    }
    if (c && !c->isClosed()) {
        setNow(start + 10.3);
        QVERIFY(QTest::qWaitFor([&] { return !c || c->isClosed(); }, kBound));
    }

    // Every tick against the rule.
    int endedAt = -1;
    for (int i = 0; i < mTicks.size(); ++i) {
        const Tick &t = mTicks[i];
        const bool rule = t.title != QLatin1String("PLAYING") && t.now > start + 10.0;
        if (endedAt < 0) {
            QCOMPARE(t.ended, rule);
            if (t.ended)
                endedAt = i;
        }
    }
    QVERIFY(endedAt >= 0);
    QCOMPARE(endedAt, mTicks.size() - 1); // no tick after the end
    // The holder lets go and the next step runs: the same row again.
    QVERIFY(QTest::qWaitFor([&] { return backdrop->YouTubePlayer != nullptr && backdrop->YouTubePlayer != c; }, kBound));
    QCOMPARE(backdrop->CurrentSegment, qint64(0));
    // A number in the backdrop is no volume: nothing in the playlist changed.
    QCOMPARE(main->SegmentsList()->text(), playlist);
    QCOMPARE(main->SegmentsList()->ListIndex(), 0);
}

// Nobody is at the screen: the backdrop's page starts playing with sound by
// itself (the stand-in's page would wait for a gesture), fills screen 0, and
// the synthetic click leaves the pointer parked in the corner.
void TestYouTubeContainer::backdropPagePlaysByItselfAndParksThePointer()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    YouTubeContainer *c = backdropPlaying(QStringLiteral("red"));
    QVERIFY(c);
    QPointer<YouTubeContainer> guard(c);
    int clicks = 0;
    connect(c->ClickTimer(), &ModeTimer::action, c, [&] { ++clicks; });
    QVERIFY2(QTest::qWaitFor([&] { return !guard || c->YouTubeStatus == QLatin1String("PLAYING"); }, kBound),
             qPrintable(guard ? js(c, QStringLiteral("window.standinState")).toString() : QStringLiteral("closed")));
    QVERIFY(guard);
    QCOMPARE(js(c, QStringLiteral("window.standinState")).toString(), QStringLiteral("playing"));
    QCOMPARE(js(c, QStringLiteral("document.getElementById('video').muted")), QVariant(false));
    QVERIFY(QTest::qWaitFor([&] { return clicks >= 1; }, kBound));
    QScreen *screen0 = QGuiApplication::primaryScreen();
    QCOMPARE(c->geometry(), screen0->geometry());
    QCOMPARE(QCursor::pos(), screen0->geometry().bottomRight()); // the corner, as far as the screen goes
    QImage shot;
    QVERIFY(QTest::qWaitFor([&] {
        shot = screen0->grabWindow(0).toImage();
        return near(centreColour(shot), QColor(255, 0, 0), 60);
    }, kBound));
    shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/youtube-backdrop.png"));
}

void TestYouTubeContainer::previewWritesItsVolumeIntoTheSelectedRow()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    MainWindow *main = mainWindowWith({row(QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("10")),
                                       row(QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("20")),
                                       row(QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("70"))});
    SegmentList *list = main->SegmentsList();
    list->setListIndex(2);
    YouTubeContainer *c = preview(QStringLiteral("abc"));
    QVERIFY(jsBecomes(c, QStringLiteral("window.standinState"), QStringLiteral("waiting for a gesture")));
    QCOMPARE(js(c, QStringLiteral("document.getElementById('volume').value")).toString(), QStringLiteral("70"));
    // The page's control sets the title to its number.
    js(c, QStringLiteral("var v = document.getElementById('volume'); v.value = 55;"
                         "v.dispatchEvent(new Event('input'));"));
    QVERIFY(QTest::qWaitFor([&] { return list->Cell(2, 4) == QLatin1String("55"); }, kBound));
    // Written again at every tick while the title stays.
    for (int i = 0; i < 2; ++i) {
        list->setCell(2, 4, QStringLiteral("80"));
        QVERIFY(waitForTicks(c->StatusCheckTimer(), 1));
        QCOMPARE(list->Cell(2, 4), QStringLiteral("55"));
    }
    QCOMPARE(list->Cell(0, 4), QStringLiteral("10"));
    QCOMPARE(list->Cell(1, 4), QStringLiteral("20"));
    QImage shot = main->grab().toImage();
    shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/youtube-preview.png"));
    // Titles that are no number write nothing.
    for (const char *title : {"PLAYING", "READY", "55%", ""}) {
        js(c, QStringLiteral("document.title = '%1'").arg(QLatin1String(title)));
        QVERIFY(QTest::qWaitFor([&] { return c->YouTubeStatus != QLatin1String("55"); }, kBound));
        list->setCell(2, 4, QStringLiteral("80"));
        QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
        QCOMPARE(list->Cell(2, 4), QStringLiteral("80"));
        js(c, QStringLiteral("document.title = '55'"));
        QVERIFY(QTest::qWaitFor([&] { return list->Cell(2, 4) == QLatin1String("55"); }, kBound));
    }
    QVERIFY(!c->isClosed());
    QCOMPARE(main->YouTubePlayer.data(), c);
}

void TestYouTubeContainer::previewWithoutSelectionWritesNothing()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    MainWindow *main = mainWindowWith({row(QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("70")),
                                       row(QStringLiteral("2"), QStringLiteral("def"), QStringLiteral("30"))});
    SegmentList *list = main->SegmentsList();
    list->setListIndex(-1);
    const QString playlist = list->text();
    YouTubeContainer *c = preview(QStringLiteral("abc"));
    QVERIFY(jsBecomes(c, QStringLiteral("window.standinState"), QStringLiteral("waiting for a gesture")));
    js(c, QStringLiteral("document.title = '55'"));
    QVERIFY(QTest::qWaitFor([&] { return c->YouTubeStatus == QLatin1String("55"); }, kBound));
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 5));
    QCOMPARE(list->text(), playlist);
    QCOMPARE(list->ListIndex(), -1);
}

// A preview's click timer fires, but nothing is clicked and the pointer stays;
// the page waits for a gesture and the preview never ends by itself.
void TestYouTubeContainer::previewNeverClicksNorEnds()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    mainWindowWith({row(QStringLiteral("2"), QStringLiteral("red"), QStringLiteral("70"))});
    const QPoint pointer = QCursor::pos();
    YouTubeContainer *c = preview(QStringLiteral("red"), 70, false);
    int clickTimerFired = 0;
    connect(c->ClickTimer(), &ModeTimer::action, c, [&] { ++clickTimerFired; });
    c->RepositionTimer()->setMode(ModeTimer::Single);
    QVERIFY(jsBecomes(c, QStringLiteral("window.standinState"), QStringLiteral("waiting for a gesture")));
    QVERIFY(QTest::qWaitFor([&] { return clickTimerFired >= 2; }, kBound)); // the blank page's and the player page's
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    QCOMPARE(js(c, QStringLiteral("window.standinClicks")).toInt(), 0);
    QCOMPARE(QCursor::pos(), pointer);
    QCOMPARE(c->YouTubeStatus, QStringLiteral("READY"));
    advanceClock(60);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    QVERIFY(!c->isClosed());
    QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Multiple);
}

// Closing a backdrop container shows the pointer again; a preview's closing
// leaves it. Either way the viewer goes, and its renderer process ends.
void TestYouTubeContainer::closingEndsTheViewerAndItsRenderer()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    YouTubeContainer *c = backdropPlaying(QStringLiteral("never"));
    QVERIFY(c);
    QPointer<HtmlViewer> viewer = c->HTMLViewer1();
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 1));
    QVERIFY(rendererProcesses() >= 1);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    BackdropWindow *backdrop = existing<BackdropWindow>();
    backdrop->YouTubePlayer->Close();
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(QTest::qWaitFor([&] { return containersGone() && !viewer; }, kBound));
    QVERIFY(QTest::qWaitFor([] { return rendererProcesses() == 0; }, kBound));
    closeAll();

    mainWindowWith({row(QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("70"))});
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    YouTubeContainer *p = preview(QStringLiteral("abc"));
    viewer = p->HTMLViewer1();
    QVERIFY(jsBecomes(p, QStringLiteral("window.standinState"), QStringLiteral("waiting for a gesture")));
    QVERIFY(rendererProcesses() >= 1);
    existing<MainWindow>()->YouTubePlayer->Close();
    QVERIFY(QGuiApplication::overrideCursor());
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(QTest::qWaitFor([&] { return containersGone() && !viewer; }, kBound));
    QVERIFY(QTest::qWaitFor([] { return rendererProcesses() == 0; }, kBound));
}

// The Edit menu's cut, copy, paste and select all act on the viewer that has
// the keyboard; its "Delete" is left to others.
void TestYouTubeContainer::editMenuReachesTheFocusedViewer()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    MainWindow *main = mainWindowWith({});
    YouTubeContainer *c = preview(QStringLiteral("abc"), 70, false);
    HtmlViewer *viewer = c->HTMLViewer1();
    QVERIFY(QTest::qWaitFor([&] { return c->YouTubeStatus == QLatin1String("READY"); }, kBound));
    QTemporaryFile base;
    QVERIFY(base.open());
    viewer->LoadPage(QStringLiteral("<html><head><title>text</title></head><body>"
                                    "<div id='t' contenteditable>hello world</div></body></html>"),
                     QUrl::fromLocalFile(base.fileName()));
    QVERIFY(QTest::qWaitFor([&] { return c->YouTubeStatus == QLatin1String("text"); }, kBound));
    const QString text = QStringLiteral("document.getElementById('t').textContent");
    auto menu = [](const char *name) { MainMenuBar::instance()->item(QLatin1String(name))->trigger(); };
    QApplication::clipboard()->setText(QStringLiteral("before"));

    // The window has the keyboard (the web view's first page may have taken it away).
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    // Without the keyboard the viewer takes no command.
    main->SegmentsList()->setFocus();
    QVERIFY(!viewer->hasFocusWithin());
    js(c, QStringLiteral("document.getElementById('t').focus()"));
    menu("EditSelectAll");
    menu("EditCut");
    QTest::qWait(200);
    QCOMPARE(js(c, text).toString(), QStringLiteral("hello world"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    viewer->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return viewer->hasFocusWithin(); }, kBound));
    js(c, QStringLiteral("document.getElementById('t').focus()"));
    menu("EditSelectAll");
    QVERIFY(jsBecomes(c, QStringLiteral("window.getSelection().toString()"), QStringLiteral("hello world")));
    menu("EditCopy");
    QVERIFY(QTest::qWaitFor([] { return QApplication::clipboard()->text() == QLatin1String("hello world"); }, kBound));
    QVERIFY(!viewer->MenuCommand(QStringLiteral("EditClear")));
    menu("EditClear");
    QTest::qWait(200);
    QCOMPARE(js(c, text).toString(), QStringLiteral("hello world"));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    menu("EditCut");
    QVERIFY(jsBecomes(c, text, QString()));
    QVERIFY(QTest::qWaitFor([] { return QApplication::clipboard()->text() == QLatin1String("hello world"); }, kBound));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    menu("EditPaste");
    QVERIFY(jsBecomes(c, text, QStringLiteral("pasted")));
}

// A page the service sends tries, at a press, to go somewhere of its own.
// None of it goes anywhere: no address reaches the system's handlers, the
// main frame stays on the service's host over https, a frame loads over
// https only, a redirect elsewhere is not followed. The page is still there
// afterwards: a second after its try it asks for a probe on its own host.
void TestYouTubeContainer::pageGoesNowhereOfItsOwn_data()
{
    QTest::addColumn<QString>("attempt");
    // @PLAIN@: a plain-http listener of this test; @OTHER@: the stand-in under
    // another host name (127.0.0.1 in place of localhost).
    QTest::newRow("unknown scheme") << QStringLiteral("location.href = 'kestrovatv-nowhere:call-' + tries;");
    QTest::newRow("mailto") << QStringLiteral("location.href = 'mailto:desk@practice.example?subject=' + tries;");
    QTest::newRow("window with a scheme") << QStringLiteral("window.open('kestrovatv-nowhere:window');");
    QTest::newRow("plain http page") << QStringLiteral("location.href = 'http://@PLAIN@/page';");
    QTest::newRow("another host") << QStringLiteral("location.href = 'https://@OTHER@/youtube/elsewhere/70';");
    QTest::newRow("plain http frame")
        << QStringLiteral("var f = document.createElement('iframe'); f.src = 'http://@PLAIN@/frame'; "
                          "f.style.cssText = 'position: absolute; right: 0; top: 0; width: 8px; height: 8px'; "
                          "document.body.appendChild(f);");
    QTest::newRow("redirect to plain http") << QStringLiteral("location.href = '/youtube/bounce/70';");
}

void TestYouTubeContainer::pageGoesNowhereOfItsOwn()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    QFETCH(QString, attempt);
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    int plainConnections = 0;
    connect(&plain, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *s = plain.nextPendingConnection()) {
            ++plainConnections;
            s->deleteLater();
        }
    });
    const QString plainHost = QStringLiteral("127.0.0.1:%1").arg(plain.serverPort());
    const QString otherHost = QStringLiteral("127.0.0.1:%1").arg(mService.port());
    attempt.replace(QStringLiteral("@PLAIN@"), plainHost).replace(QStringLiteral("@OTHER@"), otherHost);
    const QString page = QStringLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>READY</title>
<style>html, body { margin: 0; height: 100%; background: #000; }</style></head>
<body><script>
var tries = 0;
document.addEventListener('click', function () {
  tries += 1;
  @ATTEMPT@
  if (tries === 1)
    setTimeout(function () { new Image().src = '/probe/after-first'; }, 1000);
});
</script></body></html>
)").replace(QStringLiteral("@ATTEMPT@"), attempt);
    mService.scriptObject(htmlScript(QStringLiteral("/youtube/hostile/70"), page.toUtf8()));
    QJsonObject bounce{{QStringLiteral("method"), QStringLiteral("GET")},
                       {QStringLiteral("path"), QStringLiteral("/youtube/bounce/70")},
                       {QStringLiteral("status"), 302},
                       {QStringLiteral("headers"),
                        QJsonObject{{QStringLiteral("Location"), QStringLiteral("http://%1/bounced").arg(plainHost)}}},
                       {QStringLiteral("body"), QString()}};
    mService.scriptObject(bounce);
    UrlHandlerRecorder handlers;

    YouTubeContainer *c = backdropPlaying(QStringLiteral("hostile"));
    QVERIFY(c);
    auto *view = c->HTMLViewer1()->findChild<QWebEngineView *>();
    QVERIFY(view && view->focusProxy());
    // Pressed until the page has had its press (input may reach it only once
    // it is drawn) and its probe has come.
    QVERIFY(QTest::qWaitFor([&] {
        if (!mService.requests(QStringLiteral("/probe/after-first")).isEmpty())
            return true;
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(300);
        return !mService.requests(QStringLiteral("/probe/after-first")).isEmpty();
    }, kBound));
    QVERIFY2(handlers.opened.isEmpty(), qPrintable(handlers.text()));
    QCOMPARE(plainConnections, 0);
    QVERIFY(mService.requests(QStringLiteral("/youtube/elsewhere/70")).isEmpty());
    QCOMPARE(js(c, QStringLiteral("location.pathname")).toString(), QStringLiteral("/youtube/hostile/70"));
    if (attempt.contains(QLatin1String("bounce")))
        QVERIFY(!mService.requests(QStringLiteral("/youtube/bounce/70")).isEmpty());
    // Pressed once more: still nothing goes out.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY2(jsBecomes(c, QStringLiteral("tries >= 2"), QVariant(true)), qPrintable(js(c, QStringLiteral("String(tries) + ' ' + document.body.innerHTML")).toString()));
    QVERIFY(handlers.opened.isEmpty());
    QCOMPARE(plainConnections, 0);
}

// A colour chooser the page opens at a press (the backdrop's own synthetic
// click) is cancelled at once: nothing is left modal, and Escape and Right
// arrow, given through the window system as a keyboard gives them, act.
void TestYouTubeContainer::colourChooserNeverHoldsTheKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Right arrow") << int(Qt::Key_Right);
}

void TestYouTubeContainer::colourChooserNeverHoldsTheKeys()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    QFETCH(int, key);
    mService.scriptObject(htmlScript(QStringLiteral("/youtube/colour-chooser/70"), kColourPage));
    ColourDialogWatch watch;
    MainWindow *main = mainWindowWith({row(QStringLiteral("2"), QStringLiteral("colour-chooser"), QStringLiteral("70")),
                                       row(QStringLiteral("2"), QStringLiteral("never"), QStringLiteral("70"))});
    BackdropWindow *backdrop = play();
    QVERIFY(QTest::qWaitFor([&] { return backdrop->YouTubePlayer != nullptr; }, kBound));
    QPointer<YouTubeContainer> first = backdrop->YouTubePlayer.data();
    setNow(first->StartTime - 60.0);
    auto *view = first->HTMLViewer1()->findChild<QWebEngineView *>();
    QVERIFY(view && view->focusProxy());
    // The synthetic click opens it; a press of the test's stands in where
    // that click came before the page was drawn.
    QVERIFY(watch.pressUntilShown(view));
    QVERIFY(QTest::qWaitFor([] { return ColourDialogWatch::allGone(); }, kBound));
    QVERIFY(first);

    QWindow *window = backdrop->windowHandle();
    QVERIFY(window);
    QPointer<BackdropWindow> guard(backdrop);
    QTest::keyPress(window, Qt::Key(key));
    if (key == Qt::Key_Escape) {
        QVERIFY(QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, kBound));
        QTest::keyRelease(main->windowHandle(), Qt::Key(key));
        QVERIFY(QTest::qWaitFor([&] { return main->isVisible(); }, kBound));
        QVERIFY(QTest::qWaitFor([] { return !existing<BackdropWindow>(); }, kBound));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !first; }, kBound));
        QTest::keyRelease(window, Qt::Key(key));
        QVERIFY(guard && guard->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return guard->CurrentSegment == 1 && guard->YouTubePlayer; }, kBound));
    }
    QVERIFY(ColourDialogWatch::allGone());
}

// In a preview the page's chooser, opened by a press in the box, is
// cancelled the same way, and the main window takes the next click.
void TestYouTubeContainer::colourChooserInAPreviewLeavesTheMainWindowFree()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    mService.scriptObject(htmlScript(QStringLiteral("/youtube/colour-chooser/70?controls=1"), kColourPage));
    ColourDialogWatch watch;
    MainWindow *main = mainWindowWith({row(QStringLiteral("2"), QStringLiteral("colour-chooser"), QStringLiteral("70")),
                                       row(QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("70"))});
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    YouTubeContainer *p = preview(QStringLiteral("colour-chooser"));
    auto *view = p->HTMLViewer1()->findChild<QWebEngineView *>();
    QVERIFY(view && view->focusProxy());
    QVERIFY(jsBecomes(p, QStringLiteral("String(window.standinPickers)"), QStringLiteral("0")));
    QVERIFY(watch.pressUntilShown(view));
    QVERIFY(QTest::qWaitFor([] { return ColourDialogWatch::allGone(); }, kBound));
    // A click on the second row, through the window system, selects it.
    SegmentList *list = main->SegmentsList();
    QWidget *viewport = list->viewport();
    const QRect cell = list->visualRect(list->model()->index(1, 3));
    QVERIFY(!cell.isEmpty());
    QWindow *window = main->windowHandle();
    const QPoint at = viewport->mapTo(main, cell.center());
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QVERIFY(QTest::qWaitFor([&] { return list->ListIndex() == 1; }, kBound));
    QVERIFY(ColourDialogWatch::allGone());
}

// A renderer that dies while its page plays ends that row by the usual rule
// (the page no longer plays: the first check after ten seconds), and the
// loop goes on with a page of its own.
void TestYouTubeContainer::killedRendererEndsTheSegmentAndTheLoopGoesOn()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    YouTubeContainer *c = backdropPlaying(QStringLiteral("red"));
    QVERIFY(c);
    QPointer<YouTubeContainer> guard(c);
    const double start = c->StartTime;
    QVERIFY(QTest::qWaitFor([&] { return !guard || c->YouTubeStatus == QLatin1String("PLAYING"); }, kBound));
    QVERIFY(guard);
    const QList<qint64> renderers = rendererPids();
    QVERIFY(!renderers.isEmpty());
    for (qint64 pid : renderers)
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(QTest::qWaitFor([&] { return !guard || c->YouTubeStatus != QLatin1String("PLAYING"); }, kBound));
    QVERIFY(guard);
    // Still inside its ten seconds: it holds.
    setNow(start + 9.0);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 2));
    QVERIFY(guard);
    BackdropWindow *backdrop = existing<BackdropWindow>();
    QPointer<YouTubeContainer> held = backdrop->YouTubePlayer.data();
    const int asked = mService.requests(QStringLiteral("/youtube/red/70")).size();
    setNow(start + 10.3);
    QVERIFY(QTest::qWaitFor([&] { return !guard; }, kBound));
    YouTubeContainer *next = nextContainer(backdrop->YouTubePlayer, held);
    QVERIFY(next);
    QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/youtube/red/70")).size() > asked; }, kBound));
    QVERIFY(QTest::qWaitFor([&] { return next->YouTubeStatus == QLatin1String("PLAYING"); }, kBound));
}

KTV_TEST_MAIN(TestYouTubeContainer, QApplication, Suite::PrivateHome | Suite::SharedGLContexts)

#include "tst_youtubecontainer.moc"
