// The service-video container against the stand-in service: the storage
// token, the asset address, the quality, the volume, every branch of the
// status check and the three ends, in the backdrop and as a preview in the
// main window, and the redirects the video streams never follow. The media
// backend streams the videos over HTTPS and trusts the system's store, which
// holds the stand-in's CA for the run of this test.
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QJsonObject>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include "PlaybackFixture.h"
#include "SendAndWait.h"
#include "StandinService.h"
#include "SuiteMain.h"
#include "SystemTrust.h"
#include "base/ModernPreferences.h"
#include "platform/Clock.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "platform/SystemLog.h"
#include "playback/BackdropWindow.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

using namespace PlaybackFixture;

namespace {
// The preview's place inside the main window, which initTestCase resizes to 400 x 200, so the
// rectangle from (40, 40) to (359, 129) lies inside it; the preview tests compare the container's
// geometry with it and sample the colour at its centre.
const QRect kPreviewRect(40, 40, 320, 90);
const QColor kGreen(0, 255, 0), kBlue(0, 0, 255), kRed(255, 0, 0);

// Sets the clock an hour back: a container that opened before ends only
// when the test moves the clock on past its ten seconds, however slowly the
// machine runs.
void holdBackTheRule() { advanceClock(-3600.0); }

// Drops everything from the first '?' on, so paths can be compared whatever storage token follows
// them: "/zekutv/a.mp4?sv=1&sig=ab" gives "/zekutv/a.mp4", and a path without '?' comes back
// whole.
QString withoutQuery(const QString &path) { return path.section(QLatin1Char('?'), 0, 0); }

// Reads what the screen actually shows, not what the widget would paint, so a video drawn by the
// media backend is seen too.
QColor colourAt(QWidget *window, const QRect &rect)
{
    // Window id 0 grabs the whole primary screen.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The rectangle is in the window's coordinates; its top-left is mapped to global coordinates
    // before cropping, and only the centre of the crop is sampled.
    return centreColour(shot.copy(QRect(window->mapToGlobal(rect.topLeft()), rect.size())));
}

// Everything the process writes through Qt's message handler (the system log
// goes there too) while it lives.
class MessageCapture
{
public:
    // The handler Qt calls is a plain function with no context, so the live capture is reached
    // through the static sCurrent.
    MessageCapture()
    {
        sCurrent = this;
        // The previous handler is kept so messages still reach it while captured, and so the
        // destructor can put it back.
        mPrevious = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        // The old handler goes back before sCurrent is cleared; a message arriving afterwards
        // finds sCurrent null in handle() and is neither recorded nor forwarded.
        qInstallMessageHandler(mPrevious);
        sCurrent = nullptr;
    }
    QStringList lines;

private:
    // Records only the text, then hands the message on unchanged, so test output is not lost while
    // capturing.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (sCurrent) {
            sCurrent->lines << text;
            if (sCurrent->mPrevious)
                sCurrent->mPrevious(type, context, text);
        }
    }
    // Declared inline so the static needs no definition outside the class.
    static inline MessageCapture *sCurrent = nullptr;
    QtMessageHandler mPrevious = nullptr;
};

// A plain-http listener on loopback: records the request line of every
// request it gets and answers it 404 at once.
class PlainListener : public QObject
{
public:
    // Returns false when the listen fails; the connections are wired before listening, so no
    // incoming connection is missed.
    bool listen()
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop drains
            // them all.
            while (QTcpSocket *socket = mServer.nextPendingConnection()) {
                // Counted as soon as the socket is accepted, before any bytes arrive: a connection
                // that never sends a whole request still shows up here, which is what the redirect
                // test checks.
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Bytes are gathered per socket, because one request may arrive over several
                    // readyRead signals.
                    QByteArray &seen = mPending[socket];
                    seen += socket->readAll();
                    // Waits for the blank line that ends the headers; until then nothing is
                    // recorded or answered.
                    if (!seen.contains("\r\n\r\n"))
                        return;
                    // Keeps just the request line, for example "GET /x HTTP/1.1", the text up to
                    // the first CRLF.
                    requests << QString::fromLatin1(seen.left(seen.indexOf("\r\n")));
                    // The entry is dropped once the request is recorded, so a later readyRead on
                    // the same socket would start a fresh buffer.
                    mPending.remove(socket);
                    // An empty 404 with Connection: close, so a client that did follow a redirect
                    // here gets nothing to play.
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port on loopback; port() reads back the one chosen.
        return mServer.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return mServer.serverPort(); }
    // Resets only the counters; the listener keeps listening on the same port between tests.
    void clear()
    {
        connections = 0;
        requests.clear();
    }

    // Accepted connections since the last clear().
    int connections = 0;
    // The request lines of complete requests since the last clear(), in arrival order.
    QStringList requests;

private:
    QTcpServer mServer;
    // Partial requests, keyed by their socket until the header end arrives.
    QHash<QTcpSocket *, QByteArray> mPending;
};
} // namespace

class TestZEKUContainer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void quality_data();
    void quality();
    void assetAddress_data();
    void assetAddress();
    void backdropStreamsMovesAndEndsAfterStop();
    void folderAndQualityByKindAndSetting_data();
    void folderAndQualityByKindAndSetting();
    void previewVolumes_data();
    void previewVolumes();
    void previewKeepsItsPlayerSizeAndTakesPresses();
    void sliderMovedWhileTheTokenIsAwaitedSetsTheStartingVolume();
    void emptyTokenStillOpensTheVideo();
    void refusedTokenInTheBackdropShowsBlackThenTheNextRow();
    void refusedTokenPreviewStaysBlackUntilClosed();
    void refusalAfterTenSecondsEndsThePreview();
    void stalledRequestEndsTheSegmentAndItsAnswerIsDropped();
    void requestTimeOutIsLoggedAndNeverRepeated();
    void failedRequestIsLogged();
    void stopAtThreeSecondsEndsAtTheFirstCheckAfterTen();
    void slugWithSeparatorsIsOneSegment();
    void storageTokenIsWrittenNowhere();
    void redirectIsNeverFollowed_data();
    void redirectIsNeverFollowed();

private:
    ZEKUContainer *preview(const QString &videoId, qint64 volume = 100, bool marketing = false);
    // The backdrop playing these rows, the main window hidden, once the first
    // row's container is there (nullptr when none came), its ten seconds held
    // back.
    BackdropWindow *backdropAtFirstRow(const QList<QStringList> &rows);
    QList<StandinRequest> assetRequests();
    QList<StandinRequest> tokenRequests() { return mService.requests(QStringLiteral("/api/sas-token")); }
    // A storage token the service accepts, asked for as the container does.
    QByteArray storageToken();

    // Serves the token API under /api/sas-token and the videos under /zekutv/; its log and
    // scripted answers are reset before each test.
    StandinService mService;
    // The plain-http target of one redirect row; its connections must stay zero.
    PlainListener mPlain;
    QString mAccessToken;
    // Collects the messages of modal dialogs; several tests check it stays empty, so a failed
    // token or stream shows no dialog.
    ModalDialogs mDialogs;
};

void TestZEKUContainer::initTestCase()
{
    QVERIFY2(mService.start(), qPrintable(mService.lastError()));
    QString problem;
    // The CA goes into the system store before any stream, since the media backend trusts only
    // that store when it fetches the videos over HTTPS.
    QVERIFY2(SystemTrust::add(mService.caFile(), &problem), qPrintable(problem));
    QVERIFY(mPlain.listen());
    mService.applyInProcess();
    MainWindow *main = mainWindowWith({});
    // The first member of the issued pair is used as the access token.
    mAccessToken = mService.issueTokens().first;
    QVERIFY(!mAccessToken.isEmpty());
    ModernPreferences::Preferences()->Set(QStringLiteral("access_token"), mAccessToken);
    // Screenshots of the backdrop and preview tests are saved into this folder.
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    // 400 x 200 leaves room for kPreviewRect inside the window.
    main->resize(400, 200);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void TestZEKUContainer::init()
{
    resetClock();
    mService.resetScripts();
    mService.clearLog();
    mPlain.clear();
    mDialogs.messages.clear();
}

void TestZEKUContainer::cleanup()
{
    // The sinks of the tests write into their own locals.
    SystemLog::setSinkForTests(nullptr);
    // Everything is closed and the clock restored before waiting, so a container held back by
    // holdBackTheRule can go away within the 20 s bound.
    closeAll();
    resetClock();
    QVERIFY(QTest::qWaitFor(containersGone, 20000));
    // backdropAtFirstRow hides the main window; it is shown again for the next test's previews.
    if (MainWindow *main = existing<MainWindow>())
        main->show();
}

void TestZEKUContainer::cleanupTestCase()
{
    closeAll();
    SystemTrust::remove();
    mService.stop();
}

// Builds a preview by hand, held by the main window, the way the main window's own preview is
// held; tests reach it through main->ZEKUPlayer.
ZEKUContainer *TestZEKUContainer::preview(const QString &videoId, qint64 volume, bool marketing)
{
    MainWindow *main = existing<MainWindow>();
    auto *c = new ZEKUContainer;
    // The window holds it before it is embedded, so an end reaching the holder finds this
    // container as its preview.
    main->holdPreview(c);
    // A preview keeps its place (the reposition timer stays off) and takes 1080p on any screen, as
    // the quality and previewVolumes rows expect.
    c->IsPreview = true;
    c->VideoID = videoId;
    c->Volume = volume;
    // Starts at status 0, the state before the first check.
    c->MovieStatus = 0;
    c->Marketing = marketing;
    c->EmbedWithin(main, kPreviewRect.x(), kPreviewRect.y(), kPreviewRect.width(), kPreviewRect.height());
    // The status check timer drives the container: its first check asks for the storage token, and
    // later checks decide whether the segment ends.
    c->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    return c;
}

BackdropWindow *TestZEKUContainer::backdropAtFirstRow(const QList<QStringList> &rows)
{
    // The rows replace the main window's list before the backdrop opens.
    mainWindowWith(rows);
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    // Hidden so screen grabs show the backdrop and nothing of the main window.
    existing<MainWindow>()->hide();
    // Returns nullptr after 20 s without a container; callers check it with QVERIFY.
    if (!QTest::qWaitFor([&] { return backdrop->ZEKUPlayer; }, 20000))
        return nullptr;
    // Runs after the container opened: its StartTime is on the old clock, so now - StartTime is
    // about -3600 s and its ten seconds pass only when a test calls setNow(StartTime + 10.5).
    holdBackTheRule();
    return backdrop;
}

QList<StandinRequest> TestZEKUContainer::assetRequests()
{
    QList<StandinRequest> found;
    for (const StandinRequest &r : mService.requests()) {
        // Token requests are left out; only paths under /zekutv/ count.
        if (r.path.startsWith(QLatin1String("/zekutv/")))
            found << r;
    }
    return found;
}

void TestZEKUContainer::quality_data()
{
    // Rows show where the quality turns: with width * scale, 1280 * 1.5 = 1920 stays 1080p while
    // 1920 * 1.25 = 2400 gives 2160p; 1366 stays 1080p, and a preview gets 1080p at any width or
    // scale.
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("isPreview");
    QTest::addColumn<QString>("quality");
    QTest::newRow("1920 at 1.0") << 1920 << 1.0 << false << "1080p";
    QTest::newRow("1280 at 1.5, exactly 1920") << 1280 << 1.5 << false << "1080p";
    QTest::newRow("1920 at 1.25") << 1920 << 1.25 << false << "2160p";
    QTest::newRow("3840 at 1.0") << 3840 << 1.0 << false << "2160p";
    QTest::newRow("1366 at 1.0") << 1366 << 1.0 << false << "1080p";
    QTest::newRow("preview, 3840 at 1.0") << 3840 << 1.0 << true << "1080p";
    QTest::newRow("preview, 1920 at 1.25") << 1920 << 1.25 << true << "1080p";
    QTest::newRow("preview, 2560 at 2.0") << 2560 << 2.0 << true << "1080p";
}

void TestZEKUContainer::quality()
{
    QFETCH(int, width);
    QFETCH(double, scale);
    QFETCH(bool, isPreview);
    QFETCH(QString, quality);
    QCOMPARE(ZEKUContainer::quality(width, scale, isPreview), quality);
}

void TestZEKUContainer::assetAddress_data()
{
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<bool>("marketing");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("tail"); // after "https://<asset host>/zekutv/"
    // Marketing picks the marketing folder, otherwise education; the quality part is 1080p because
    // the container is a preview.
    QTest::newRow("education slug") << "brushing-basics-red" << false << QByteArray("?sv=1&sig=ab")
                                    << QByteArray("education/1080p/brushing-basics-red.mp4?sv=1&sig=ab");
    QTest::newRow("marketing, letters digits - _ .") << "Spring_2024.v2-x" << true << QByteArray("?a=b")
                                                     << QByteArray("marketing/1080p/Spring_2024.v2-x.mp4?a=b");
    QTest::newRow("empty token") << "crowns" << false << QByteArray() << QByteArray("education/1080p/crowns.mp4");
    // The token is appended exactly as given, with no '?' of its own added: "&x=1" gives
    // ".mp4&x=1", and an empty token leaves the address ending at ".mp4".
    QTest::newRow("token as given") << "crowns" << false << QByteArray("&x=1")
                                    << QByteArray("education/1080p/crowns.mp4&x=1");
    // The slug is one encoded path segment: '/' becomes %2F, '?' %3F, '=' %3D and '#' %23, so the
    // slug cannot add segments, a query or a fragment.
    QTest::newRow("separators") << "a/b?c=d#e" << false << QByteArray("?t")
                                << QByteArray("education/1080p/a%2Fb%3Fc%3Dd%23e.mp4?t");
    // Dots and tilde stay as they are, a space becomes %20 and '%' becomes %25, so "../" cannot
    // climb out of the folder.
    QTest::newRow("dots, space, percent, tilde") << "../x y%~" << false << QByteArray()
                                                 << QByteArray("education/1080p/..%2Fx%20y%25~.mp4");
    // Bytes outside ASCII are percent-encoded from the slug's UTF-8 form.
    QTest::newRow("not ASCII") << QString::fromUtf8("z\xc3\xa4hne") << false << QByteArray()
                               << QByteArray("education/1080p/z%C3%A4hne.mp4");
    // An empty slug still yields a file name, ".mp4", in the folder.
    QTest::newRow("empty slug") << "" << true << QByteArray("?t") << QByteArray("marketing/1080p/.mp4?t");
}

void TestZEKUContainer::assetAddress()
{
    QFETCH(QString, videoId);
    QFETCH(bool, marketing);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, tail);
    // Built on the stack and never shown: assetURL() is computed from the fields alone.
    ZEKUContainer c;
    c.IsPreview = true;
    c.Marketing = marketing;
    c.VideoID = videoId;
    // toEncoded() gives the percent-encoded bytes, so the expected tail is written encoded.
    QCOMPARE(c.assetURL(token).toEncoded(), "https://" + Settings::assetHost().toUtf8() + "/zekutv/" + tail);
}

void TestZEKUContainer::backdropStreamsMovesAndEndsAfterStop()
{
    // Long enough to be seen playing on a loaded machine.
    BackdropWindow *backdrop =
        backdropAtFirstRow({row(QStringLiteral("1"), QStringLiteral("brushing-basics-green-6s"), QStringLiteral("50")),
                            row(QStringLiteral("3"), QStringLiteral("spring-smiles-blue"))});
    QVERIFY(backdrop);
    // A QPointer, because the container may be deleted when its segment ends; later waits test c
    // before using it.
    QPointer<ZEKUContainer> c = backdrop->ZEKUPlayer;
    // segmentEnded carries a bool; a normal end sends true, a missed start false.
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    const QRect screen0 = QGuiApplication::primaryScreen()->geometry();
    bool repositioned = false;
    // Records that the move onto the screen ran, even when it ran before the geometry check below.
    connect(c->RepositionTimer(), &ModeTimer::action, this, [&] { repositioned = true; });

    // The first check asks for the token; its answer opens the video, sets
    // the volume, plays and arms the move onto screen 0.
    QVERIFY(QTest::qWaitFor([&] { return !c->MoviePlayer1()->movie().isEmpty(); }, 20000));
    // The status may already have moved on to Playing by the time this check runs.
    QCOMPARE(c->MovieStatus == MovieContainer::Requested || c->MovieStatus == MovieContainer::Playing, true);
    QCOMPARE(c->MoviePlayer1()->volume(), 127);
    QVERIFY(c->MoviePlayer1()->isPlaying());
    QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Single);
    // Before the move the container sits above the screen (its bottom is negative), unless the
    // move already happened.
    QVERIFY(c->geometry().bottom() < 0 || repositioned);
    // The move puts the container exactly over the primary screen.
    QVERIFY(QTest::qWaitFor([&] { return c && c->geometry() == screen0; }, 20000));
    QVERIFY(repositioned);
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Playing; }, 20000));
    QImage shot;
    // The screen is grabbed until its centre turns green; a failure prints the last colour seen.
    QVERIFY2(QTest::qWaitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return near(centreColour(shot), kGreen);
    }, 20000), qPrintable(centreColour(shot).name()));
    shot.save(QStringLiteral(KTV_BINARY_DIR "/shots/zeku_backdrop.png"));

    // What was sent: one token request with the headers in order, then the
    // video of the education folder at the quality of this 1920 x 1080 screen.
    const QList<StandinRequest> tokens = tokenRequests();
    QCOMPARE(tokens.size(), 1);
    const QList<QByteArray> names = tokens.at(0).headerNames();
    // indexOf returns -1 for a missing header, so this also proves both headers were sent, Accept
    // first.
    const qsizetype accept = names.indexOf("Accept"), authorization = names.indexOf("Authorization");
    QVERIFY(accept >= 0 && authorization > accept);
    QCOMPARE(tokens.at(0).header("Accept"), QByteArray("application/json"));
    QVERIFY2(tokens.at(0).header("Authorization") == "Bearer " + mAccessToken.toUtf8(), "the bearer is not the access token");
    QVERIFY(tokens.at(0).body.isEmpty());
    const QList<StandinRequest> assets = assetRequests();
    QVERIFY(!assets.isEmpty());
    QCOMPARE(withoutQuery(assets.at(0).path), QStringLiteral("/zekutv/education/1080p/brushing-basics-green-6s.mp4"));
    QVERIFY(assets.at(0).path.contains(QLatin1String(".mp4?sv=1&")));

    // Stopped, but never before StartTime + 10 s.
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Stopped; }, 20000));
    // Nine seconds after the opening the stopped movie must not end the segment yet, even over
    // three checks.
    setNow(c->StartTime + 9.0);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    QCOMPARE(ended.count(), 0);
    // Stopping does not ask for a new token.
    QCOMPARE(tokenRequests().size(), 1); // never a second request
    // Half a second past the ten seconds, the next check ends the segment.
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    // After the end the container is closed or already deleted.
    QVERIFY(!c || c->isClosed());

    // The next row is a promotion: a token of its own, the marketing folder.
    QPointer<ZEKUContainer> next = nextContainer(backdrop->ZEKUPlayer, c);
    QVERIFY(next);
    // The second row is of kind 3, which the container takes as marketing.
    QVERIFY(next->Marketing);
    QVERIFY(QTest::qWaitFor([&] { return near(colourAt(backdrop, screen0), kBlue); }, 20000));
    // Each container asks for its own token, so the second row brings the count to two.
    QCOMPARE(tokenRequests().size(), 2);
    QCOMPARE(withoutQuery(assetRequests().last().path), QStringLiteral("/zekutv/marketing/1080p/spring-smiles-blue.mp4"));
}

void TestZEKUContainer::folderAndQualityByKindAndSetting_data()
{
    // The kind decides the folder in the backdrop; a preview takes its Marketing flag from the
    // caller instead.
    QTest::addColumn<QString>("kind"); // "" for a preview
    QTest::addColumn<bool>("marketing");
    QTest::addColumn<QString>("path");
    QTest::newRow("backdrop, kind 1") << "1" << false << "/zekutv/education/1080p/gums-red.mp4";
    QTest::newRow("backdrop, kind 3") << "3" << true << "/zekutv/marketing/1080p/gums-red.mp4";
    QTest::newRow("preview, education") << "" << false << "/zekutv/education/1080p/gums-red.mp4";
    QTest::newRow("preview, marketing") << "" << true << "/zekutv/marketing/1080p/gums-red.mp4";
}

void TestZEKUContainer::folderAndQualityByKindAndSetting()
{
    QFETCH(QString, kind);
    QFETCH(bool, marketing);
    QFETCH(QString, path);
    QPointer<ZEKUContainer> c;
    if (kind.isEmpty()) {
        c = preview(QStringLiteral("gums-red"), 100, marketing);
    } else {
        mainWindowWith({row(kind, QStringLiteral("gums-red"))});
        BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
        // Unlike backdropAtFirstRow, the main window stays shown and the clock is not held back;
        // only the first request is looked at.
        QVERIFY(QTest::qWaitFor([&] { return backdrop->ZEKUPlayer; }, 20000));
        c = backdrop->ZEKUPlayer;
        QCOMPARE(c->Marketing, marketing);
    }
    QVERIFY(QTest::qWaitFor([&] { return !assetRequests().isEmpty(); }, 20000));
    QCOMPARE(withoutQuery(assetRequests().at(0).path), path);
    // path() leaves out the query, so the player's movie address matches the requested path with
    // its token removed.
    QCOMPARE(c->MoviePlayer1()->movie().path(), path);
}

// Rows pair a stored volume with the player volume expected for it.
void TestZEKUContainer::previewVolumes_data() { addVolumeScaleRows(); }

void TestZEKUContainer::previewVolumes()
{
    QFETCH(qint64, volume);
    QFETCH(int, player);
    QPointer<ZEKUContainer> c = preview(QStringLiteral("volume-teal"), volume);
    QVERIFY(QTest::qWaitFor([&] { return c && c->MoviePlayer1()->isPlaying(); }, 20000));
    QCOMPARE(c->MoviePlayer1()->volume(), player);
    // A preview is neither moved nor resized: it stays at kPreviewRect.
    QCOMPARE(c->RepositionTimer()->mode(), ModeTimer::Off); // a preview is never moved
    QCOMPARE(c->geometry(), kPreviewRect);
}

void TestZEKUContainer::previewKeepsItsPlayerSizeAndTakesPresses()
{
    MainWindow *main = existing<MainWindow>();
    QPointer<ZEKUContainer> c = preview(QStringLiteral("press-green-6s"));
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Playing; }, 20000));
    QImage shot;
    QVERIFY2(QTest::qWaitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return near(colourAt(main, kPreviewRect), kGreen);
    }, 20000), qPrintable(colourAt(main, kPreviewRect).name()));
    shot.copy(main->frameGeometry()).save(QStringLiteral(KTV_BINARY_DIR "/shots/zeku_preview.png"));

    // The player keeps the size it was embedded with even when the container is resized.
    c->resize(200, 60);
    QCOMPARE(c->MoviePlayer1()->size(), kPreviewRect.size());

    // A press on the video goes no further than the container.
    int reachedWindow = 0;
    // Counts presses that reach the main window; returning false lets every event pass on
    // unchanged.
    struct Counter : QObject {
        int *count;
        explicit Counter(int *n) : count(n) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter(&reachedWindow);
    main->installEventFilter(&counter);
    // One press on the player and one on the container itself; neither may reach the window, and
    // neither closes the preview.
    QTest::mousePress(c->MoviePlayer1(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(c->MoviePlayer1(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(c.data(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(c.data(), Qt::LeftButton, {}, QPoint(5, 5));
    main->removeEventFilter(&counter);
    QCOMPARE(reachedWindow, 0);
    QVERIFY(c && !c->isClosed());
}

void TestZEKUContainer::emptyTokenStillOpensTheVideo()
{
    // A 200 answer with an empty body: the container still opens the video, with no token in the
    // address.
    mService.script("GET", QStringLiteral("/api/sas-token"), 200, QByteArray());
    QPointer<ZEKUContainer> c = preview(QStringLiteral("empty-token-red"));
    QVERIFY(QTest::qWaitFor([&] { return !c->MoviePlayer1()->movie().isEmpty(); }, 20000));
    QVERIFY(c->MoviePlayer1()->movie().toEncoded().endsWith("/zekutv/education/1080p/empty-token-red.mp4"));
    QVERIFY(QTest::qWaitFor([&] { return !assetRequests().isEmpty(); }, 20000));
    // The path has no query at all, since an empty token adds nothing.
    QCOMPARE(assetRequests().at(0).path, QStringLiteral("/zekutv/education/1080p/empty-token-red.mp4"));
    // The asset host refuses it: the player stops and a preview waits for its holder.
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Stopped; }, 20000));
    // The refusal of the video does not bring a second token request.
    QCOMPARE(tokenRequests().size(), 1);
}

void TestZEKUContainer::refusedTokenInTheBackdropShowsBlackThenTheNextRow()
{
    // The token request is refused with 401; the container must neither open a video nor show a
    // dialog.
    mService.script("GET", QStringLiteral("/api/sas-token"), 401, R"({"error":"Unauthenticated."})", 0, 1);
    BackdropWindow *backdrop = backdropAtFirstRow({row(QStringLiteral("1"), QStringLiteral("refused-red")),
                                                   row(QStringLiteral("1"), QStringLiteral("after-refusal-blue"))});
    QVERIFY(backdrop);
    QPointer<ZEKUContainer> c = backdrop->ZEKUPlayer;
    bool heldAtEnd = false;
    connect(c.data(), &MovieContainer::segmentEnded, this, [&] { heldAtEnd = backdrop->ZEKUPlayer.data() == c.data(); });
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(QTest::qWaitFor([&] { return tokenRequests().size() == 1; }, 20000));
    // Ten checks pass while still Requested: no video, the container still above the screen, the
    // backdrop black, and no second request.
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 10));
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    QVERIFY(c->MoviePlayer1()->movie().isEmpty());
    QVERIFY(c->geometry().bottom() < 0); // never moved into view
    QVERIFY(near(colourAt(backdrop, backdrop->rect()), Qt::black, 10));
    QCOMPARE(ended.count(), 0);
    QCOMPARE(tokenRequests().size(), 1);

    // Past its ten seconds the segment ends with false, and the backdrop still holds this
    // container when the signal is sent.
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false); // the missed-start end: the holder keeps it
    QVERIFY(heldAtEnd);
    // The real clock is restored before the next row opens, so that row's ten seconds are not
    // already over.
    resetClock();
    QPointer<ZEKUContainer> next = nextContainer(backdrop->ZEKUPlayer, c);
    QVERIFY(next);
    QCOMPARE(next->VideoID, QStringLiteral("after-refusal-blue"));
    QVERIFY(QTest::qWaitFor([&] { return near(colourAt(backdrop, backdrop->rect()), kBlue); }, 20000));
    QCOMPARE(tokenRequests().size(), 2);
    QVERIFY(mDialogs.messages.isEmpty());
}

void TestZEKUContainer::refusedTokenPreviewStaysBlackUntilClosed()
{
    // A preview whose token is refused with 403 waits, black, in place.
    mService.script("GET", QStringLiteral("/api/sas-token"), 403, "no");
    MainWindow *main = existing<MainWindow>();
    QPointer<ZEKUContainer> c = preview(QStringLiteral("refused-preview-red"));
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(QTest::qWaitFor([&] { return tokenRequests().size() == 1; }, 20000));
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 5));
    // Eleven seconds past its opening a waiting preview still does not end; only its holder closes
    // it.
    advanceClock(11);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 10));
    QCOMPARE(ended.count(), 0);
    QVERIFY(c && !c->isClosed() && c->isVisible());
    QCOMPARE(c->geometry(), kPreviewRect);
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    QCOMPARE(main->ZEKUPlayer.data(), c.data());
    QVERIFY(near(colourAt(main, kPreviewRect), Qt::black, 10));
    QCOMPARE(tokenRequests().size(), 1);

    // Its holder closes it (another row was selected).
    main->ZEKUPlayer->Close();
    // The holder drops its pointer after Close(), as it does when another row is selected.
    main->ZEKUPlayer = nullptr;
    QVERIFY(QTest::qWaitFor(containersGone, 20000));
}

void TestZEKUContainer::refusalAfterTenSecondsEndsThePreview()
{
    // The refusal is scripted to reach the preview late, after the clock has been moved on.
    mService.script("GET", QStringLiteral("/api/sas-token"), 401, "{}", 1500);
    MainWindow *main = existing<MainWindow>();
    QPointer<ZEKUContainer> c = preview(QStringLiteral("late-refusal-red"));
    bool heldAtEnd = false;
    connect(c.data(), &MovieContainer::segmentEnded, this, [&] { heldAtEnd = main->ZEKUPlayer.data() == c.data(); });
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    // Moved before the answer arrives, so the refusal lands more than ten seconds after the
    // opening.
    advanceClock(11); // the answer will come more than ten seconds after the opening
    QVERIFY(QTest::qWaitFor([&] { return tokenRequests().size() == 1; }, 20000));
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    // Waiting for its token, the preview has not ended after three checks.
    QCOMPARE(ended.count(), 0); // a preview waiting for its token does not end
    // The refusal itself ends the preview, with false, while the main window still holds it.
    QVERIFY(ended.wait(20000)); // the token-failure end, when the refusal arrives
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QVERIFY(heldAtEnd);
    QVERIFY(!c || c->isClosed());
}

// The practice moves the volume slider while the preview still waits for
// its storage token: the video starts at the slider's loudness.
void TestZEKUContainer::sliderMovedWhileTheTokenIsAwaitedSetsTheStartingVolume()
{
    // The token answer is held back, leaving time to move the slider while the preview waits.
    mService.scriptDelay("GET", QStringLiteral("/api/sas-token"), 1500);
    MainWindow *main = existing<MainWindow>();
    // The fifth cell (index 4) holds the row's volume; it is rewritten when the slider moves.
    main->SegmentsList()->AddRow({QStringLiteral("1"), QStringLiteral("slider-teal"), QString(), QStringLiteral("t"),
                                  QStringLiteral("80")});
    // Selects the row the slider acts on.
    main->SegmentsList()->setListIndex(0);
    QPointer<ZEKUContainer> c = preview(QStringLiteral("slider-teal"), 80);
    QVERIFY(QTest::qWaitFor([&] { return tokenRequests().size() == 1; }, 20000));
    // Not playing yet: the token has not come.
    QVERIFY(!c->MoviePlayer1()->isPlaying());
    main->VolumeSlider()->setValue(20);
    QVERIFY(QTest::qWaitFor([&] { return c && c->MoviePlayer1()->isPlaying(); }, 20000));
    // The video starts at the slider's value mapped by playerVolume(), not at the 80 the preview
    // was made with.
    QCOMPARE(c->MoviePlayer1()->volume(), MovieContainer::playerVolume(20));
    // The slider's value is also written back into the row's volume cell.
    QCOMPARE(main->SegmentsList()->Cell(0, 4), QStringLiteral("20"));
}

void TestZEKUContainer::stalledRequestEndsTheSegmentAndItsAnswerIsDropped()
{
    // The token answer is held back past the point where the segment is ended.
    mService.scriptDelay("GET", QStringLiteral("/api/sas-token"), 2500);
    // The second row makes no container: the backdrop waits there.
    BackdropWindow *backdrop =
        backdropAtFirstRow({row(QStringLiteral("1"), QStringLiteral("stalled-red")), row(QStringLiteral("4"), QString())});
    QVERIFY(backdrop);
    QPointer<ZEKUContainer> c = backdrop->ZEKUPlayer;
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(QTest::qWaitFor([&] { return tokenRequests().size() == 1; }, 20000));
    // The checks go on while the answer is awaited: nothing blocks.
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    // Still Requested: the checks run on without waiting for the answer.
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    // The backdrop moves to the second row once the first has ended.
    QVERIFY(QTest::qWaitFor([&] { return backdrop->CurrentSegment == 1; }, 20000));
    // The answer the service sends after the close opens nothing.
    QTest::qWait(3500);
    QVERIFY(assetRequests().isEmpty());
    QCOMPARE(tokenRequests().size(), 1);
    // The late answer opened no video and made no new request.
    QVERIFY(!backdrop->ZEKUPlayer || backdrop->ZEKUPlayer->isClosed());
}

void TestZEKUContainer::requestTimeOutIsLoggedAndNeverRepeated()
{
    QList<QPair<int, QString>> logged;
    // The sink records every system-log line of this test; cleanup() removes it before the locals
    // go.
    SystemLog::setSinkForTests([&](int level, const QString &text) { logged.append({level, text}); });
    // The answer is held back longer than the request waits, so the request gives up first.
    mService.scriptDelay("GET", QStringLiteral("/api/sas-token"), 14000);
    QPointer<ZEKUContainer> c = preview(QStringLiteral("timeout-red"));
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    // The request gives up after its ten seconds.
    QVERIFY(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 40000));
    QCOMPARE(logged.size(), 1);
    // The exact level and text the system log receives for the timeout, logged once.
    QCOMPARE(logged.at(0).first, 1003);
    QCOMPARE(logged.at(0).second, QStringLiteral("The request timed out. Error Code: 1"));
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    // The checks keep running after the timeout, but no new token request follows.
    QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Multiple);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 5));
    // A preview waiting for its token does not end even after the timeout.
    QCOMPARE(ended.count(), 0);
    QVERIFY(c->MoviePlayer1()->movie().isEmpty());
    QCOMPARE(tokenRequests().size(), 1);
}

void TestZEKUContainer::failedRequestIsLogged()
{
    QList<QPair<int, QString>> logged;
    SystemLog::setSinkForTests([&](int level, const QString &text) { logged.append({level, text}); });
    mService.scriptClose("GET", QStringLiteral("/api/sas-token"));
    mainWindowWith({row(QStringLiteral("1"), QStringLiteral("closed-red"))});
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    QVERIFY(QTest::qWaitFor([&] { return backdrop->ZEKUPlayer; }, 20000));
    QPointer<ZEKUContainer> c = backdrop->ZEKUPlayer;
    // Held back only after the container appears, so its end waits for setNow.
    holdBackTheRule();
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 20000));
    QCOMPARE(logged.at(0).first, 1003);
    // The failure text ends with the error code; the check below makes sure some description comes
    // before it.
    QVERIFY2(logged.at(0).second.endsWith(QLatin1String(". Error Code: 1")), qPrintable(logged.at(0).second));
    QVERIFY(!logged.at(0).second.startsWith(QLatin1String(". ")));
    QCOMPARE(c->MovieStatus, qint64(MovieContainer::Requested));
    QCOMPARE(c->StatusCheckTimer()->mode(), ModeTimer::Multiple);
    QCOMPARE(ended.count(), 0);
    // Then the missed-start end, ten seconds after the opening.
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    // The end adds no log line of its own.
    QCOMPARE(logged.size(), 1);
}

void TestZEKUContainer::stopAtThreeSecondsEndsAtTheFirstCheckAfterTen()
{
    // The three-second video stops long before its ten seconds are over.
    mainWindowWith({row(QStringLiteral("1"), QStringLiteral("short-red-3s"))});
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    QVERIFY(QTest::qWaitFor([&] { return backdrop->ZEKUPlayer; }, 20000));
    QPointer<ZEKUContainer> c = backdrop->ZEKUPlayer;
    holdBackTheRule();
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Stopped; }, 20000));
    // Each check, seen right after it ran: the time since the opening, and
    // whether it ended the segment.
    struct Check {
        double sinceOpening;
        bool ended;
    };
    // Each entry records one check: seconds since the opening and whether the segment ended since
    // the previous entry.
    QList<Check> checks;
    bool endedNow = false;
    connect(c.data(), &MovieContainer::segmentEnded, this, [&] { endedNow = true; });
    connect(c->StatusCheckTimer(), &ModeTimer::action, this, [&] {
        checks.append({Clock::now() - c->StartTime, endedNow});
        // Reset after every record, so an entry marked ended says the segment ended since the
        // previous check.
        endedNow = false;
    });
    // Set just before ten seconds, so at least one check runs before the ten seconds and one
    // after.
    setNow(c->StartTime + 9.6);
    QVERIFY(QTest::qWaitFor([&] { return !checks.isEmpty() && checks.last().ended; }, 20000));
    QVERIFY(checks.size() >= 2);
    // Every check before the last one left the segment running.
    for (int i = 0; i + 1 < checks.size(); ++i)
        QVERIFY2(!checks.at(i).ended, qPrintable(QString::number(checks.at(i).sinceOpening)));
    // The ending check is the first one past ten seconds: the one before it
    // ran at ten seconds or earlier (the few microseconds between the check
    // and this record aside).
    QVERIFY2(checks.last().sinceOpening > 10.0, qPrintable(QString::number(checks.last().sinceOpening)));
    // The 0.005 s allows for the time between a check and its record.
    QVERIFY2(checks.at(checks.size() - 2).sinceOpening <= 10.005,
             qPrintable(QString::number(checks.at(checks.size() - 2).sinceOpening)));
}

void TestZEKUContainer::slugWithSeparatorsIsOneSegment()
{
    MainWindow *main = existing<MainWindow>();
    // '/', '?', '=' and '#' in the slug must stay inside one encoded path segment.
    QPointer<ZEKUContainer> c = preview(QStringLiteral("dr/smile?x=1#top-green-6s"));
    QVERIFY(QTest::qWaitFor([&] { return !assetRequests().isEmpty(); }, 20000));
    QCOMPARE(withoutQuery(assetRequests().at(0).path),
             QStringLiteral("/zekutv/education/1080p/dr%2Fsmile%3Fx%3D1%23top-green-6s.mp4"));
    // The stand-in took it as one slug (the colour word is its last word).
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Playing; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return near(colourAt(main, kPreviewRect), kGreen); }, 20000));
}

void TestZEKUContainer::storageTokenIsWrittenNowhere()
{
    // Captures Qt's message output and the system log at once, so a token in either is found.
    MessageCapture capture;
    QStringList logged;
    SystemLog::setSinkForTests([&](int, const QString &text) { logged << text; });
    // One video plays; the asset host refuses the next one, so its player
    // reports an error.
    mService.script("GET", QStringLiteral("/zekutv/education/1080p/secret-refused-red.mp4"), 403,
                    "AuthenticationFailed: signature");
    QPointer<ZEKUContainer> c = preview(QStringLiteral("secret-blue-6s"));
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Playing; }, 20000));
    // Closed so the next preview's refusal and error are all that follows.
    c->Close();
    QPointer<ZEKUContainer> refused = preview(QStringLiteral("secret-refused-red"));
    QVERIFY(QTest::qWaitFor([&] { return refused && refused->MovieStatus == MovieContainer::Stopped; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 20000)); // the player's error

    QStringList signatures;
    for (const StandinRequest &r : assetRequests()) {
        // Reads the sig parameter from each asset request's query; an empty one is skipped.
        const QString sig = QUrlQuery(r.path.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("sig"));
        if (!sig.isEmpty() && !signatures.contains(sig))
            signatures << sig;
    }
    // Two distinct signatures: each preview asked for its own token.
    QCOMPARE(signatures.size(), 2);
    for (const QString &sig : signatures) {
        // Neither signature may appear in any captured line.
        for (const QString &line : capture.lines + logged)
            QVERIFY2(!line.contains(sig), "a log line carries the storage token");
    }
}

QByteArray TestZEKUContainer::storageToken()
{
    const WaitedAnswer a = sendAndWait("GET", QUrl(QStringLiteral("https://%1/api/sas-token").arg(mService.host())),
                                       {{"Authorization", "Bearer " + mAccessToken.toUtf8()}}, {}, 20000);
    // Empty on any failure or non-200 answer, which the redirect test rejects.
    return a.answered && a.status == 200 ? a.body : QByteArray();
}

void TestZEKUContainer::redirectIsNeverFollowed_data()
{
    // The asset host is the service as "localhost:<port>".
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    // True sends the redirect to the plain listener's port, else to the service's.
    QTest::addColumn<bool>("plain"); // the target is on the plain listener's port, else on the service's
    QTest::newRow("to plain http") << "http" << "127.0.0.1" << true;
    QTest::newRow("to another host name") << "https" << "127.0.0.1" << false;
    QTest::newRow("to the same host and scheme") << "https" << "localhost" << false;
}

void TestZEKUContainer::redirectIsNeverFollowed()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(bool, plain);
    // The target carries a valid storage token: the service would play it,
    // and the plain listener records what reaches it.
    const QString folder = QStringLiteral("/zekutv/education/1080p/");
    const QString redirected = folder + QStringLiteral("redirected-red.mp4");
    const QString target = folder + QStringLiteral("redirect-target-green-6s.mp4");
    const QByteArray token = storageToken();
    QVERIFY(!token.isEmpty());
    const QString location = QStringLiteral("%1://%2:%3%4")
                                 .arg(scheme, host)
                                 .arg(plain ? mPlain.port() : mService.port())
                                 .arg(target + QString::fromLatin1(token));
    // The first row's video is answered with 302 and that Location; the target itself would play.
    mService.scriptObject({{QStringLiteral("method"), QStringLiteral("GET")},
                           {QStringLiteral("path"), redirected},
                           {QStringLiteral("status"), 302},
                           {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Location"), location}}}});

    BackdropWindow *backdrop = backdropAtFirstRow({row(QStringLiteral("1"), QStringLiteral("redirected-red")),
                                                   row(QStringLiteral("1"), QStringLiteral("after-redirect-blue"))});
    QVERIFY(backdrop);
    QPointer<ZEKUContainer> c = backdrop->ZEKUPlayer;
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    // The player may be a kept one that showed movies before.
    const qint64 framesBefore = c->MoviePlayer1()->framesShown();

    // The asset host answers with the redirect, and the stream fails on it:
    // the player stops with nothing shown.
    QVERIFY(QTest::qWaitFor([&] { return !mService.requests(redirected).isEmpty(); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Stopped; }, 20000));
    // No new frame: the stream failed on the redirect and showed nothing.
    QCOMPARE(c->MoviePlayer1()->framesShown(), framesBefore);
    QVERIFY(near(colourAt(backdrop, backdrop->rect()), Qt::black, 10));
    // The failed stream must not end the segment before its ten seconds.
    setNow(c->StartTime + 9.0);
    QVERIFY(waitForTicks(c->StatusCheckTimer(), 3));
    QCOMPARE(ended.count(), 0);

    // Its ten seconds over, the segment ends as a stopped movie's does, and
    // the redirect's target was never asked for, on either server.
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(20000));
    // Ends with true, as a stopped movie's segment does, not as a missed start.
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QVERIFY2(mService.requests(target).isEmpty(), "the service was asked for the target");
    // No connection at all reached the plain listener; a failure lists what it received.
    QVERIFY2(mPlain.connections == 0, qPrintable(mPlain.requests.join(QLatin1Char('\n'))));
    QVERIFY(mDialogs.messages.isEmpty());
    // The loop goes on.
    resetClock();
    QPointer<ZEKUContainer> next = nextContainer(backdrop->ZEKUPlayer, c);
    QVERIFY(next);
    QCOMPARE(next->VideoID, QStringLiteral("after-redirect-blue"));
}

// No private HOME here: the media backend reads the system store the CA was added to.
KTV_TEST_MAIN(TestZEKUContainer, QApplication, Suite::None)
#include "tst_zekucontainer.moc"
