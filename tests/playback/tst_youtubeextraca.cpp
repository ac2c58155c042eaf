// The YouTube player page when the stand-in's CA is known to the program only
// through KESTROVATV_EXTRA_CA_FILE (as for a practice behind an inspecting
// proxy): the web view trusts no such CA of its own (a HOME without an NSS
// database), so the page plays only because the program's anchors vouch for
// its certificate. A service whose CA nobody named stays refused.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

#include "SuiteMain.h"
#include "PlaybackFixture.h"
#include "StandinService.h"
#include "WebTrust.h"
#include "platform/ModeTimer.h"
#include "platform/HtmlViewer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "playback/BackdropWindow.h"
#include "playback/YouTubeContainer.h"
#include "playlist/MainWindow.h"

using namespace PlaybackFixture;

namespace {
constexpr int kBound = 30000; // a bound for a loaded machine, not an expectation
}

class TestYouTubeExtraCa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageOfTheExtraAnchorsPlays();
    void pageOfAnUnnamedAuthorityIsRefused();

private:
    YouTubeContainer *playing(const QString &id);

    StandinService mNamed;   // its CA is KESTROVATV_EXTRA_CA_FILE
    StandinService mUnnamed; // its CA is nowhere
};

void TestYouTubeExtraCa::initTestCase()
{
    QVERIFY2(mNamed.start(), qPrintable(mNamed.lastError()));
    QVERIFY2(mUnnamed.start(), qPrintable(mUnnamed.lastError()));
    mNamed.applyInProcess();
    QVERIFY(!QFile::exists(qEnvironmentVariable("HOME") + QStringLiteral("/.pki/nssdb")));
    MainWindow *main = mainWindowWith({});
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void TestYouTubeExtraCa::init()
{
    resetClock();
    mNamed.clearLog();
    mUnnamed.clearLog();
}

void TestYouTubeExtraCa::cleanup()
{
    closeAll();
    QVERIFY(QTest::qWaitFor([] { return containersGone(); }, kBound));
    Settings::setForTests(Settings::ServiceHost, mNamed.host());
    resetClock();
}

YouTubeContainer *TestYouTubeExtraCa::playing(const QString &id)
{
    mainWindowWith({row(QStringLiteral("2"), id, QStringLiteral("70"))});
    BackdropWindow *backdrop = play();
    backdrop->KeyDownTimer()->setMode(ModeTimer::Off);
    if (!QTest::qWaitFor([&] { return backdrop->YouTubePlayer != nullptr; }, kBound))
        return nullptr;
    // Held: the segment does not end by itself while the test looks.
    setNow(backdrop->YouTubePlayer->StartTime - 60.0);
    return backdrop->YouTubePlayer;
}

void TestYouTubeExtraCa::pageOfTheExtraAnchorsPlays()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    YouTubeContainer *c = playing(QStringLiteral("red"));
    QVERIFY(c);
    QPointer<YouTubeContainer> guard(c);
    QVERIFY(QTest::qWaitFor([&] { return !mNamed.requests(QStringLiteral("/youtube/red/70")).isEmpty(); }, kBound));
    QVERIFY(QTest::qWaitFor([&] { return !guard || c->YouTubeStatus == QLatin1String("PLAYING"); }, kBound));
    QVERIFY(guard);
    // The page's video came from the same service.
    QVERIFY(!mNamed.requests(QStringLiteral("/media/ff0000.webm")).isEmpty());
}

void TestYouTubeExtraCa::pageOfAnUnnamedAuthorityIsRefused()
{
    if (WebTrust::unavailable())
        QSKIP(WebTrust::unavailableReason());
    Settings::setForTests(Settings::ServiceHost, mUnnamed.host());
    YouTubeContainer *c = playing(QStringLiteral("red"));
    QVERIFY(c);
    QPointer<YouTubeContainer> guard(c);
    QList<int> errors;
    bool trusted = true;
    connect(c->HTMLViewer1()->page(), &QWebEnginePage::certificateError, c,
            [&](const QWebEngineCertificateError &e) {
                errors << int(e.type());
                trusted = HtmlViewer::trustedByProgram(e);
            });
    bool refused = false;
    connect(c->HTMLViewer1()->page(), &QWebEnginePage::loadFinished, c, [&](bool ok) {
        if (!ok && c->HTMLViewer1()->page()->requestedUrl() == c->playerPageUrl())
            refused = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return refused || !guard; }, kBound));
    QVERIFY(guard);
    QCOMPARE(errors, QList<int>{int(QWebEngineCertificateError::CertificateAuthorityInvalid)});
    QVERIFY(!trusted);
    QVERIFY(mUnnamed.requests().isEmpty());
    QVERIFY(c->YouTubeStatus != QLatin1String("PLAYING")); // the web engine's error page
}

// A HOME of its own, with no NSS database: the web view trusts only the system's anchors.
KTV_TEST_MAIN(TestYouTubeExtraCa, QApplication, Suite::PrivateHome | Suite::SharedGLContexts)

#include "tst_youtubeextraca.moc"
