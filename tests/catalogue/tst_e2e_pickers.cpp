// The real program, a person at its screen: each of the three catalogue
// buttons opens its picker over the main window, a video other than the
// first is chosen, and OK appends it to the playlist, which the program
// stores. The sheets and the list are kept as pictures in build/shots.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeInput.h"
#include "Isolation.h"
#include "ProgramRun.h"
#include "StandinService.h"
#include "StoredTokens.h"
#include "SuiteMain.h"

namespace {
constexpr int kBound = 20000; // a bound for a loaded machine, not an expectation
const QString kMainTitle = QStringLiteral("KestrovaTV for Dr. Smile");

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// The sheet has its list: its window is painted in its light background and
// its progress wheel is gone (the wheel's square shows only background).
bool sheetReady(const QRect &sheet, const QRect &wheel)
{
    const QImage shot = screen();
    const QRgb background = shot.pixel(sheet.topLeft() + QPoint(5, 5));
    if (qGray(background) < 200)
        return false;
    const QRect square = wheel.translated(sheet.topLeft());
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            if (shot.pixel(x, y) != background)
                return false;
        }
    }
    return true;
}

struct PickerCase {
    const char *name;
    int buttonTop; // the add button's top in the main window's content
    QString title;
    QSize size;
    QRect wheel;
    QString path; // the list request
    QPoint ok;
    bool marketing;
};
} // namespace

class TestE2EPickers : public QObject
{
    Q_OBJECT

    StandinService mService;

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.setAccount(QString(), QString(), QStringLiteral("Dr. Smile"));
        QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    }

    void threeButtonsThreeRows()
    {
        FakeInput input;
        if (!input.open())
            QSKIP("no X display to give input to here");
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        mService.applyToProcess(env);
        const QPair<QString, QString> tokens = mService.issueTokens();
        const QJsonObject prefs{{QStringLiteral("eula_agree"), true},
                                {QStringLiteral("access_token"), tokens.first},
                                {QStringLiteral("refresh_token"), tokens.second},
                                {QStringLiteral("winLeft"), 100},
                                {QStringLiteral("winTop"), 60},
                                {QStringLiteral("winWidth"), 1200},
                                {QStringLiteral("winHeight"), 600}};
        QVERIFY(writeProgramPrefs(root.path(), prefs));

        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kMainTitle));
        const QRect main = input.windowRect(kMainTitle, kBound);
        QVERIFY(!main.isNull());
        // The content (600 high) lies below the menu bar.
        const int menuBar = main.height() - 600;
        QVERIFY2(menuBar >= 0 && menuBar < 100, qPrintable(QString::number(main.height())));
        mService.clearLog();

        const QList<PickerCase> cases{
            {"greeting", 152, QStringLiteral("Kestrova Video Selector"), QSize(342, 156), QRect(290, 38, 16, 16),
             QStringLiteral("/api/list-greeting"), QPoint(266, 110), false},
            {"education", 192, QStringLiteral("Kestrova Video Selector"), QSize(342, 156), QRect(290, 38, 16, 16),
             QStringLiteral("/api/list-edu"), QPoint(266, 110), false},
            {"marketing", 232, QStringLiteral("Marketing Video Selector"), QSize(800, 386), QRect(290, 40, 16, 16),
             QStringLiteral("/api/list-marketing/latest"), QPoint(724, 340), true},
        };
        for (const PickerCase &c : cases) {
            input.click(main.topLeft() + QPoint(132, menuBar + c.buttonTop + 20));
            const QRect sheet = input.windowRect(c.title, kBound);
            QVERIFY2(!sheet.isNull(), c.name);
            QCOMPARE(sheet.size(), c.size);
            // Centred over the main window.
            QVERIFY(qAbs(sheet.center().x() - main.center().x()) <= 1);
            QVERIFY(QTest::qWaitFor([&] { return mService.requests(c.path).size() == 1; }, kBound));
            QVERIFY2(QTest::qWaitFor([&] { return sheetReady(sheet, c.wheel); }, kBound), c.name);
            if (c.marketing) {
                // The first video, then the next one by the arrow key.
                input.click(sheet.topLeft() + QPoint(136, 110));
                input.key("Down");
            } else {
                // The popup opens; the next row is taken.
                input.click(sheet.topLeft() + QPoint(171, 78));
                QTest::qWait(500);
                input.key("Down");
                input.key("Return");
            }
            QTest::qWait(500);
            screen().copy(sheet).save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_%1_sheet.png").arg(QLatin1String(c.name)));
            input.click(sheet.topLeft() + c.ok);
            QVERIFY2(QTest::qWaitFor([&] { return input.windowRect(c.title, 50).isNull(); }, kBound), c.name);
        }

        const QString expected = QStringLiteral("3\tnew-year-cyan\t\tHappy New Year\t100\n"
                                                "1\tcrowns-bridges-green\t\tCrowns && Bridges\t100\n"
                                                "3\tnew-patient-pink\t\tNew Patient Special\t100");
        QVERIFY(QTest::qWaitFor(
            [&] { return readProgramPrefs(root.path()).value(QStringLiteral("playlist")).toString() == expected; }, kBound));
        QTest::qWait(300);
        screen().copy(main).save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e_pickers_list.png"));
        QVERIFY(run.dialogLines().filter(QRegularExpression(QStringLiteral("^message\t"))).isEmpty());
        QCOMPARE(mService.requests(QStringLiteral("/api/list-marketing")).size(), 1);
        QCOMPARE(mService.requests(QStringLiteral("/api/list-edu")).size(), 1);
        QCOMPARE(mService.requests(QStringLiteral("/api/list-greeting")).size(), 1);
        run.process().terminate();
        QVERIFY(run.waitForFinished());
    }

    void cleanupTestCase()
    {
        clearStoredTokens();
        mService.stop();
    }
};

KTV_TEST_MAIN(TestE2EPickers, QApplication, Suite::OwnFolders)

#include "tst_e2e_pickers.moc"
