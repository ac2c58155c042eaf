// The main window's version check against the stand-in service: which
// answers show the update indicator, what Download opens, and checks that
// overlap.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "Isolation.h"
#include "MemorySecretStore.h"
#include "RecordingDialogs.h"
#include "StandinService.h"
#include "base/ModernPreferences.h"
#include "base/ProgramState.h"
#include "platform/ModeTimer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "playlist/Canvas.h"
#include "playlist/CheckForUpdates.h"
#include "playlist/MainWindow.h"

namespace {
const QString kPath = QStringLiteral("/api/ztvversion");

QByteArray answer(const QByteArray &build, const QByteArray &url)
{
    return "{\"major\":2,\"minor\":1,\"bug\":0,\"build\":" + build + ",\"url\":\"" + url + "\"}";
}

bool shown(MainWindow *w)
{
    return !w->UpdateIcon()->isHidden() && !w->UpdateLabel()->isHidden() && !w->UpdateButton()->isHidden();
}
bool hidden(MainWindow *w)
{
    return w->UpdateIcon()->isHidden() && w->UpdateLabel()->isHidden() && w->UpdateButton()->isHidden();
}

// The checks of the window still waiting for their answers.
int inFlight(MainWindow *w) { return w->findChildren<CheckForUpdates *>().size(); }
} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    StandinService mService;
    MemorySecretStore mSecrets;
    RecordingDialogs *mDialogs = nullptr;
    QString mDefaultPage;

    // A fresh main window; its opening check has been answered.
    MainWindow *openWindow()
    {
        MainWindow *w = shared<MainWindow>();
        // Nothing to wait for when the request is gone.
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return inFlight(w) == 0; }, 20000);
        return w;
    }

    bool checkAndWait(MainWindow *w)
    {
        w->CheckForUpdate();
        return QTest::qWaitFor([&] { return inFlight(w) == 0; }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
        SecretStore::setInstance(&mSecrets);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        ModernPreferences::Preferences()->Load();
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
    }

    void cleanup()
    {
        delete existing<MainWindow>();
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        delete mDialogs;
        ModernPreferences::Reset();
        mService.stop();
    }

    // The opening asks once, with no headers of the account; the hourly
    // timer asks again at every tick.
    void requestAtOpeningAndEveryHour()
    {
        QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
        MainWindow *w = openWindow();
        QList<StandinRequest> asked = mService.requests(kPath);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).method, QByteArray("GET"));
        QCOMPARE(asked.at(0).path, kPath);
        QVERIFY(asked.at(0).header("Accept").isEmpty());
        QVERIFY(asked.at(0).header("Authorization").isEmpty());
        QVERIFY(asked.at(0).body.isEmpty());
        QCOMPARE(w->CheckForUpdatesTimer()->period(), 3600000);
        QCOMPARE(w->CheckForUpdatesTimer()->mode(), ModeTimer::Multiple);
        QVERIFY(w->CheckForUpdatesTimer()->isCounting());
        emit w->CheckForUpdatesTimer()->action();
        QVERIFY(QTest::qWaitFor([&] { return inFlight(w) == 0; }, 20000));
        QCOMPARE(mService.requests(kPath).size(), 2);
        // The released build offers nothing.
        QVERIFY(hidden(w));
        QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offered");
        const QByteArray page = "https://downloads.kestrova.example/tv/2.1.0";
        QTest::newRow("build 261") << 200 << answer("261", page) << false;
        QTest::newRow("build 12") << 200 << answer("12", page) << false;
        QTest::newRow("build 262") << 200 << answer("262", page) << true;
        QTest::newRow("build 262.0") << 200 << answer("262.0", page) << true;
        QTest::newRow("build 4000, more members")
            << 200 << QByteArray("{\"major\":3,\"minor\":0,\"bug\":0,\"build\":4000,\"url\":\"" + page +
                                 "\",\"notes\":\"faster\"}")
            << true;
        QTest::newRow("build 261.5") << 200 << answer("261.5", page) << false;
        QTest::newRow("build as text") << 200 << answer("\"262\"", page) << false;
        QTest::newRow("no major") << 200 << QByteArray("{\"minor\":1,\"bug\":0,\"build\":262,\"url\":\"" + page + "\"}")
                                  << false;
        QTest::newRow("minor as text")
            << 200 << QByteArray("{\"major\":2,\"minor\":\"1\",\"bug\":0,\"build\":262,\"url\":\"" + page + "\"}")
            << false;
        QTest::newRow("no bug") << 200 << QByteArray("{\"major\":2,\"minor\":1,\"build\":262,\"url\":\"" + page + "\"}")
                                << false;
        QTest::newRow("url missing") << 200 << QByteArray("{\"major\":2,\"minor\":1,\"bug\":0,\"build\":262}") << false;
        QTest::newRow("url a number") << 200 << QByteArray("{\"major\":2,\"minor\":1,\"bug\":0,\"build\":262,\"url\":5}")
                                      << false;
        QTest::newRow("status 500") << 500 << answer("262", page) << false;
        QTest::newRow("status 201") << 201 << answer("262", page) << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>update</html>") << false;
        QTest::newRow("an array") << 200 << QByteArray("[" + answer("262", page) + "]") << false;
        QTest::newRow("not UTF-8") << 200 << answer("262", page + "/\xff\xfe") << false;
        QTest::newRow("http address") << 200 << answer("262", "http://downloads.kestrova.example/tv") << false;
        QTest::newRow("file address") << 200 << answer("262", "file:///tmp/setup.exe") << false;
        QTest::newRow("script address") << 200 << answer("262", "javascript:alert(1)") << false;
        QTest::newRow("no host") << 200 << answer("262", "https://") << false;
        QTest::newRow("relative") << 200 << answer("262", "/download") << false;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, offered);
        mService.script("GET", kPath, status, body);
        MainWindow *w = openWindow();
        QCOMPARE(mService.requests(kPath).size(), 1);
        QCOMPARE(inFlight(w), 0);
        if (!offered) {
            QVERIFY(hidden(w));
            QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
            return;
        }
        QVERIFY(shown(w));
        QCOMPARE(w->UpdateLabel()->text(), QStringLiteral("A new KestrovaTV update is available!"));
        QCOMPARE(w->UpdateButton()->text(), QStringLiteral("Download"));
        const QString page = QStringLiteral("https://downloads.kestrova.example/tv/2.1.0");
        QCOMPARE(ProgramState::instance().updateURL(), page);
        QTest::mouseClick(w->UpdateButton(), Qt::LeftButton);
        QCOMPARE(mDialogs->urls, QList<QUrl>{QUrl(page)});
    }

    // The warning picture first, then the line, then the button.
    void indicatorShownInOrder()
    {
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/a"));
        MainWindow *w = shared<MainWindow>();
        QStringList order;
        struct Watcher : QObject {
            QStringList *order;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show)
                    *order << o->objectName();
                return false;
            }
        } watcher;
        watcher.order = &order;
        for (QWidget *c : {static_cast<QWidget *>(w->UpdateButton()), static_cast<QWidget *>(w->UpdateLabel()),
                           static_cast<QWidget *>(w->UpdateIcon())})
            c->installEventFilter(&watcher);
        QVERIFY(QTest::qWaitFor([&] { return inFlight(w) == 0; }, 20000));
        QCOMPARE(order, (QStringList{"UpdateIcon", "UpdateLabel", "UpdateButton"}));
        for (QWidget *c : {static_cast<QWidget *>(w->UpdateButton()), static_cast<QWidget *>(w->UpdateLabel()),
                           static_cast<QWidget *>(w->UpdateIcon())})
            c->removeEventFilter(&watcher);
        QVERIFY(w->UpdateIcon()->isVisible());
        QCOMPARE(w->UpdateIcon()->size(), QSize(32, 32));
        QVERIFY(!w->UpdateIcon()->backdrop().isNull());
    }

    // Once shown the indicator stays; only a later qualifying answer moves
    // the address.
    void laterAnswers()
    {
        const QByteArray first = "https://dl.kestrova.example/first";
        mService.script("GET", kPath, 200, answer("262", first), 0, 1);
        MainWindow *w = openWindow();
        QVERIFY(shown(w));
        QCOMPARE(ProgramState::instance().updateURL(), QString::fromLatin1(first));

        const struct {
            int status;
            QByteArray body;
        } ignored[] = {{200, answer("200", "https://dl.kestrova.example/lower")},
                       {200, answer("261", "https://dl.kestrova.example/same")},
                       {500, answer("300", "https://dl.kestrova.example/error")},
                       {200, answer("300", "http://dl.kestrova.example/plain")},
                       {200, QByteArray("garbage")}};
        for (const auto &a : ignored) {
            mService.resetScripts();
            mService.script("GET", kPath, a.status, a.body);
            QVERIFY(checkAndWait(w));
            QVERIFY(shown(w));
            QCOMPARE(ProgramState::instance().updateURL(), QString::fromLatin1(first));
        }
        mService.resetScripts();
        mService.script("GET", kPath, 200, answer("263", "https://dl.kestrova.example/newer"));
        QVERIFY(checkAndWait(w));
        QVERIFY(shown(w));
        QCOMPARE(ProgramState::instance().updateURL(), QStringLiteral("https://dl.kestrova.example/newer"));
        QCOMPARE(mService.requests(kPath).size(), 7);
        w->UpdateButton()->click();
        QCOMPARE(mDialogs->urls, QList<QUrl>{QUrl(QStringLiteral("https://dl.kestrova.example/newer"))});
    }

    // Two checks at once (an hourly tick while an earlier one waits): each
    // answer is handled by itself, the one that comes last sets the address.
    void twoChecksInFlight()
    {
        MainWindow *w = openWindow();
        QVERIFY(hidden(w));
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/slow"), 4000, 1);
        mService.script("GET", kPath, 200, answer("262", "https://dl.kestrova.example/quick"), 0, 1);
        w->CheckForUpdate();
        w->CheckForUpdate();
        QCOMPARE(inFlight(w), 2);
        QVERIFY(QTest::qWaitFor([&] { return inFlight(w) <= 1; }, 20000));
        QCOMPARE(inFlight(w), 1);
        QVERIFY(shown(w));
        QCOMPARE(ProgramState::instance().updateURL(), QStringLiteral("https://dl.kestrova.example/quick"));
        QVERIFY(QTest::qWaitFor([&] { return inFlight(w) == 0; }, 20000));
        QCOMPARE(ProgramState::instance().updateURL(), QStringLiteral("https://dl.kestrova.example/slow"));
        QCOMPARE(mService.requests(kPath).size(), 3);
    }

    // A failed request leaves nothing behind and says nothing.
    void failuresAreSilent()
    {
        mService.scriptClose("GET", kPath);
        MainWindow *w = openWindow();
        QCOMPARE(inFlight(w), 0);
        QVERIFY(hidden(w));
        QVERIFY(mDialogs->messages.isEmpty());
        QCOMPARE(ProgramState::instance().updateURL(), mDefaultPage);
    }
};

int main(int argc, char *argv[])
{
    isolateTestProcess();
    QApplication app(argc, argv);
    TestUpdateCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatecheck.moc"
