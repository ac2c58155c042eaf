// The version check against the stand-in service, without any window: the
// request it sends, which answers it reports as a newer build, checks that
// overlap, failures, and its end with its parent.
#include <QPointer>
#include <QtTest>

#include "SuiteMain.h"
#include "RecordingDialogs.h"
#include "StandinService.h"
#include "base/ProgramState.h"
#include "platform/Settings.h"
#include "playlist/CheckForUpdates.h"

namespace {
const QString kPath = QStringLiteral("/api/ztvversion");

QByteArray answer(const QByteArray &build, const QByteArray &url)
{
    return "{\"major\":2,\"minor\":1,\"bug\":0,\"build\":" + build + ",\"url\":\"" + url + "\"}";
}

// What the checks reported, in order: "version | page".
struct Reports : QObject {
    QStringList found;
    CheckForUpdates *start(QObject *parent)
    {
        auto *check = new CheckForUpdates(parent);
        connect(check, &CheckForUpdates::newUpdateAvailable, this,
                [this](const QString &version, const QString &page) { found << version + QStringLiteral(" | ") + page; });
        check->send();
        return check;
    }
};
} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    StandinService mService;
    RecordingDialogs *mDialogs = nullptr;
    QString mDefaultPage;
    // The parent of the checks: they are its children while they wait.
    QObject *mOwner = nullptr;
    Reports *mReports = nullptr;

    int inFlight() const { return mOwner->findChildren<CheckForUpdates *>().size(); }

    bool checkAndWait()
    {
        mReports->start(mOwner);
        return QTest::qWaitFor([&] { return inFlight() == 0; }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
        mDialogs = new RecordingDialogs;
        mDefaultPage = QStringLiteral("https://") + Settings::makerWebHost() + QLatin1Char('/');
    }

    void init()
    {
        *mDialogs = RecordingDialogs();
        Dialogs::setInstance(mDialogs);
        mService.resetScripts();
        mService.clearLog();
        ProgramState::instance().setUpdateURL(QString());
        mOwner = new QObject;
        mReports = new Reports;
    }

    void cleanup()
    {
        delete mOwner;
        delete mReports;
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        delete mDialogs;
        mService.stop();
    }

    // One GET with no headers of the account and no body; the check goes
    // once it has its answer. The released build offers nothing.
    void request()
    {
        QVERIFY(checkAndWait());
        QList<StandinRequest> asked = mService.requests(kPath);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).method, QByteArray("GET"));
        QCOMPARE(asked.at(0).path, kPath);
        QVERIFY(asked.at(0).header("Accept").isEmpty());
        QVERIFY(asked.at(0).header("Authorization").isEmpty());
        QVERIFY(asked.at(0).body.isEmpty());
        QVERIFY(mReports->found.isEmpty());
        QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version"); // empty: nothing is offered
        const QByteArray page = "https://downloads.kestrova.example/tv/2.1.0";
        const QString none;
        QTest::newRow("build 261") << 200 << answer("261", page) << none;
        QTest::newRow("build 12") << 200 << answer("12", page) << none;
        QTest::newRow("build 262") << 200 << answer("262", page) << QStringLiteral("2.1.0 build 262");
        QTest::newRow("build 262.0") << 200 << answer("262.0", page) << QStringLiteral("2.1.0 build 262");
        QTest::newRow("build 4000, more members")
            << 200 << QByteArray("{\"major\":3,\"minor\":0,\"bug\":0,\"build\":4000,\"url\":\"" + page +
                                 "\",\"notes\":\"faster\"}")
            << QStringLiteral("3.0.0 build 4000");
        QTest::newRow("build 261.5") << 200 << answer("261.5", page) << none;
        QTest::newRow("build as text") << 200 << answer("\"262\"", page) << none;
        QTest::newRow("no major") << 200 << QByteArray("{\"minor\":1,\"bug\":0,\"build\":262,\"url\":\"" + page + "\"}")
                                  << none;
        QTest::newRow("minor as text")
            << 200 << QByteArray("{\"major\":2,\"minor\":\"1\",\"bug\":0,\"build\":262,\"url\":\"" + page + "\"}")
            << none;
        QTest::newRow("no bug") << 200 << QByteArray("{\"major\":2,\"minor\":1,\"build\":262,\"url\":\"" + page + "\"}")
                                << none;
        QTest::newRow("url missing") << 200 << QByteArray("{\"major\":2,\"minor\":1,\"bug\":0,\"build\":262}") << none;
        QTest::newRow("url a number") << 200 << QByteArray("{\"major\":2,\"minor\":1,\"bug\":0,\"build\":262,\"url\":5}")
                                      << none;
        QTest::newRow("status 500") << 500 << answer("262", page) << none;
        QTest::newRow("status 201") << 201 << answer("262", page) << none;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>update</html>") << none;
        QTest::newRow("an array") << 200 << QByteArray("[" + answer("262", page) + "]") << none;
        QTest::newRow("not UTF-8") << 200 << answer("262", page + "/\xff\xfe") << none;
        QTest::newRow("http address") << 200 << answer("262", "http://downloads.kestrova.example/tv") << none;
        QTest::newRow("file address") << 200 << answer("262", "file:///tmp/setup.exe") << none;
        QTest::newRow("script address") << 200 << answer("262", "javascript:alert(1)") << none;
        QTest::newRow("no host") << 200 << answer("262", "https://") << none;
        QTest::newRow("relative") << 200 << answer("262", "/download") << none;
    }

    // What is reported is the answer's version and page as written; the
    // check itself changes nothing else (the download page stays).
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        mService.script("GET", kPath, status, body);
        QVERIFY(checkAndWait());
        QCOMPARE(mService.requests(kPath).size(), 1);
        const QStringList expected =
            version.isEmpty() ? QStringList()
                              : QStringList{version + QStringLiteral(" | https://downloads.kestrova.example/tv/2.1.0")};
        QCOMPARE(mReports->found, expected);
        QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
        QVERIFY(mDialogs->messages.isEmpty());
    }

    // Each answer is reported by itself, in the order the answers come; an
    // answer that does not qualify is not reported, whatever came before.
    void laterAnswers()
    {
        const struct {
            int status;
            QByteArray body;
        } checks[] = {{200, answer("262", "https://dl.kestrova.example/first")},
                      {200, answer("200", "https://dl.kestrova.example/lower")},
                      {200, answer("261", "https://dl.kestrova.example/same")},
                      {500, answer("300", "https://dl.kestrova.example/error")},
                      {200, answer("300", "http://dl.kestrova.example/plain")},
                      {200, QByteArray("garbage")},
                      {200, answer("263", "https://dl.kestrova.example/newer")}};
        for (const auto &c : checks) {
            mService.resetScripts();
            mService.script("GET", kPath, c.status, c.body);
            QVERIFY(checkAndWait());
        }
        QCOMPARE(mService.requests(kPath).size(), 7);
        QCOMPARE(mReports->found, (QStringList{QStringLiteral("2.1.0 build 262 | https://dl.kestrova.example/first"),
                                               QStringLiteral("2.1.0 build 263 | https://dl.kestrova.example/newer")}));
    }

    // Two checks at once (an hourly tick while an earlier one waits): each
    // answer is handled by itself, the quick one first.
    void twoChecksInFlight()
    {
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/slow"), 4000, 1);
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/quick"), 0, 1);
        mReports->start(mOwner);
        mReports->start(mOwner);
        QCOMPARE(inFlight(), 2);
        QVERIFY(QTest::qWaitFor([&] { return inFlight() <= 1; }, 20000));
        QCOMPARE(inFlight(), 1);
        QCOMPARE(mReports->found, QStringList{QStringLiteral("2.1.0 build 262 | https://dl.kestrova.example/quick")});
        QVERIFY(QTest::qWaitFor([&] { return inFlight() == 0; }, 20000));
        QCOMPARE(mReports->found, (QStringList{QStringLiteral("2.1.0 build 262 | https://dl.kestrova.example/quick"),
                                               QStringLiteral("2.1.0 build 262 | https://dl.kestrova.example/slow")}));
        QCOMPARE(mService.requests(kPath).size(), 2);
    }

    // A failed request leaves nothing behind and says nothing.
    void failuresAreSilent()
    {
        mService.scriptClose("GET", kPath);
        QVERIFY(checkAndWait());
        // The network layer may try a closed connection again: asked at least once.
        QVERIFY(!mService.requests(kPath).isEmpty());
        QVERIFY(mReports->found.isEmpty());
        QVERIFY(mDialogs->messages.isEmpty());
        QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
    }

    // A check whose parent goes while it waits goes with it, at once, and
    // its answer is never reported.
    void goesWithItsParent()
    {
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/late"), 2000, 1);
        auto *parent = new QObject;
        QPointer<CheckForUpdates> check = mReports->start(parent);
        // The request has reached the service before its parent goes.
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(kPath).size() == 1; }, 20000));
        delete parent;
        QVERIFY(check.isNull());
        // A later check, answered after the late one would have been: only
        // its own answer is reported.
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/next"), 3000, 1);
        QVERIFY(checkAndWait());
        QCOMPARE(mReports->found, QStringList{QStringLiteral("2.1.0 build 262 | https://dl.kestrova.example/next")});
    }
};

KTV_TEST_MAIN(TestUpdateCheck, QCoreApplication, Suite::OwnFolders)

#include "tst_updatecheck.moc"
