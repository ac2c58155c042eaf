// The service's videos when the stand-in's CA is known to the program only
// through KESTROVATV_EXTRA_CA_FILE (as for a practice behind an inspecting
// proxy), never through the system's store: the media backend streams them
// over HTTPS with its own client, which plays them only because the
// program's anchors reach it. A video host whose CA nobody named stays
// refused at the TLS step: no frame, black, and the segment ends by the rule.
#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

#include "SuiteMain.h"
#include "PlaybackFixture.h"
#include "StandinService.h"
#include "base/ModernPreferences.h"
#include "platform/Http.h"
#include "platform/MediaTrust.h"
#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "platform/SystemLog.h"
#include "playback/BackdropWindow.h"
#include "playback/ZEKUContainer.h"
#include "playlist/MainWindow.h"

using namespace PlaybackFixture;

namespace {
constexpr int kBound = 30000; // a bound for a loaded machine, not an expectation
const QColor kGreen(0, 255, 0);

QColor screenColour() { return centreColour(QGuiApplication::primaryScreen()->grabWindow(0).toImage()); }
} // namespace

class TestMediaExtraCa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anchorsAreTheSystemsPlusTheExtraOnes();
    void videoOfTheExtraAnchorsPlays();
    void videoOfAnUnnamedAuthorityShowsNoFrame();
    void anchorsLeaveNothingBehindWhenTheWriteIsCut_data();
    void anchorsLeaveNothingBehindWhenTheWriteIsCut();

private:
    // The backdrop's service video of that slug, its clock held back so that
    // the segment ends only when the test moves it on.
    ZEKUContainer *playing(const QString &slug);
    static QList<StandinRequest> assetRequests(StandinService &service);

    StandinService mNamed;   // its CA is KESTROVATV_EXTRA_CA_FILE
    StandinService mUnnamed; // its CA is nowhere
    QStringList mLog;
    ModalDialogs mDialogs;
};

void TestMediaExtraCa::initTestCase()
{
    QVERIFY2(mNamed.start(), qPrintable(mNamed.lastError()));
    QVERIFY2(mUnnamed.start(), qPrintable(mUnnamed.lastError()));
    mNamed.applyInProcess();
    MainWindow *main = mainWindowWith({});
    const QString token = mNamed.issueTokens().first;
    QVERIFY(!token.isEmpty());
    ModernPreferences::Preferences()->Set(QStringLiteral("access_token"), token);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void TestMediaExtraCa::init()
{
    resetClock();
    mNamed.clearLog();
    mUnnamed.clearLog();
    mLog.clear();
    mDialogs.messages.clear();
    SystemLog::setSinkForTests([this](int, const QString &text) { mLog << text; });
}

void TestMediaExtraCa::cleanup()
{
    SystemLog::setSinkForTests(nullptr);
    closeAll();
    resetClock();
    QVERIFY(QTest::qWaitFor([] { return containersGone(); }, kBound));
    Settings::setForTests(Settings::AssetHost, mNamed.host());
    if (MainWindow *main = existing<MainWindow>())
        main->show();
}

ZEKUContainer *TestMediaExtraCa::playing(const QString &slug)
{
    mainWindowWith({row(QStringLiteral("1"), slug), row(QStringLiteral("1"), slug)});
    BackdropWindow *backdrop = existing<MainWindow>()->showBackdrop();
    existing<MainWindow>()->hide();
    if (!QTest::qWaitFor([&] { return backdrop->ZEKUPlayer != nullptr; }, kBound))
        return nullptr;
    advanceClock(-3600.0);
    return backdrop->ZEKUPlayer;
}

QList<StandinRequest> TestMediaExtraCa::assetRequests(StandinService &service)
{
    QList<StandinRequest> found;
    for (const StandinRequest &r : service.requests()) {
        if (r.path.startsWith(QLatin1String("/zekutv/")))
            found << r;
    }
    return found;
}

void TestMediaExtraCa::anchorsAreTheSystemsPlusTheExtraOnes()
{
    // What the media backend is given: the program's anchors, which keep every
    // one of the system's (the shipped ones: tests beside this one add CAs of
    // their own to the system's bundle) and add the named file's.
    const QList<QSslCertificate> anchors = Http::tlsConfiguration().caCertificates();
    const QList<QSslCertificate> shipped = QSslCertificate::fromPath(
        QStringLiteral("/usr/share/ca-certificates/mozilla/*.crt"), QSsl::Pem, QSslCertificate::PatternSyntax::Wildcard);
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(mNamed.caFile());
    QVERIFY(!shipped.isEmpty());
    QCOMPARE(extra.size(), 1);
    for (const QSslCertificate &c : shipped + extra)
        QVERIFY2(anchors.contains(c), qPrintable(c.subjectDisplayName()));
}

void TestMediaExtraCa::videoOfTheExtraAnchorsPlays()
{
    QPointer<ZEKUContainer> c = playing(QStringLiteral("extra-anchors-green-6s"));
    QVERIFY(c);
    // The backend's own client reached the asset host over TLS ...
    QVERIFY(QTest::qWaitFor([&] { return !assetRequests(mNamed).isEmpty(); }, kBound));
    QCOMPARE(assetRequests(mNamed).at(0).path.section(QLatin1Char('?'), 0, 0),
             QStringLiteral("/zekutv/education/1080p/extra-anchors-green-6s.mp4"));
    // ... and the clip is on the screen.
    QColor seen;
    QVERIFY2(QTest::qWaitFor([&] {
        seen = screenColour();
        return near(seen, kGreen);
    }, kBound), qPrintable(seen.name()));
    QVERIFY(c && c->MoviePlayer1()->framesShown() > 0);
    QVERIFY(mDialogs.messages.isEmpty());
}

void TestMediaExtraCa::videoOfAnUnnamedAuthorityShowsNoFrame()
{
    // The storage token still comes from the service the program trusts; the
    // video lies on a host of an authority nobody named.
    Settings::setForTests(Settings::AssetHost, mUnnamed.host());
    QPointer<ZEKUContainer> c = playing(QStringLiteral("unnamed-authority-green"));
    QVERIFY(c);
    QSignalSpy ended(c.data(), &MovieContainer::segmentEnded);
    QVERIFY(QTest::qWaitFor([&] { return !c->MoviePlayer1()->movie().isEmpty(); }, kBound));
    QCOMPARE(c->MoviePlayer1()->movie().host(), QStringLiteral("localhost"));
    QCOMPARE(c->MoviePlayer1()->movie().port(), mUnnamed.port());
    // The backend gives up on the stream: the player reports it stopped.
    QVERIFY(QTest::qWaitFor([&] { return c && c->MovieStatus == MovieContainer::Stopped; }, kBound));
    QCOMPARE(c->MoviePlayer1()->framesShown(), qint64(0));
    QVERIFY(assetRequests(mUnnamed).isEmpty()); // no request got past the handshake
    QVERIFY2(mLog.filter(QStringLiteral("Secure connection setup failed")).size() >= 1, qPrintable(mLog.join('\n')));
    QVERIFY(near(screenColour(), Qt::black, 10));
    QCOMPARE(ended.count(), 0);

    // Its ten seconds over, the segment ends as a stopped movie's does.
    setNow(c->StartTime + 10.5);
    QVERIFY(ended.wait(kBound));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QVERIFY(mDialogs.messages.isEmpty());
}

// The media backend's anchors are written by a process of their own (this
// program as its helper), in a temporary folder of the test's. With a limit
// on the size of the files it may write, below the anchors' size, the system
// ends it in the middle of the write (SIGXFSZ), as a power cut or a kill
// would. Nothing of the write is left in the folder, however it ends.
void TestMediaExtraCa::anchorsLeaveNothingBehindWhenTheWriteIsCut_data()
{
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut in the middle") << 16 * 1024 << true;
    QTest::newRow("written whole") << 0 << false;
}

void TestMediaExtraCa::anchorsLeaveNothingBehindWhenTheWriteIsCut()
{
    QFETCH(int, sizeLimit);
    QFETCH(bool, cut);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("KESTROVATV_EXTRA_CA_FILE"), mNamed.caFile());
    env.insert(QStringLiteral("KTV_FILE_SIZE_LIMIT"), QString::number(sizeLimit));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-anchors")});
    QVERIFY(helper.waitForFinished(kBound));
    const QByteArray said = helper.readAllStandardOutput();
    if (cut) {
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!said.contains("applied"), said.constData());
    } else {
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QVERIFY2(said.contains("applied"), said.constData());
    }
    const QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

namespace {
// The helper: MediaTrust::apply() under the size limit of KTV_FILE_SIZE_LIMIT
// (bytes; 0 none), then "applied" on standard output.
int writeAnchors(int argc, char *argv[])
{
    const rlim_t limit = rlim_t(qEnvironmentVariableIntValue("KTV_FILE_SIZE_LIMIT"));
    if (limit > 0) {
        const rlimit sizes{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &sizes) != 0)
            return 2;
    }
    QCoreApplication app(argc, argv);
    MediaTrust::apply();
    fputs("applied\n", stdout);
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--write-anchors") == 0)
        return writeAnchors(argc, argv);
    return Suite::run<TestMediaExtraCa, QApplication>(argc, argv, Suite::Setup{Suite::None});
}

#include "tst_mediaextraca.moc"
