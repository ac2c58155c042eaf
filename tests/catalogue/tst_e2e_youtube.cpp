// The real program adds a YouTube video: the add button opens the picker
// over the main window, a pasted link shows the video's title, OK appends the
// row, selects it and the playlist is stored. Input comes as a person gives
// it (real pointer and keys, the clipboard); the screen is grabbed.
#include <QClipboard>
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
// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;
const QString kMainTitle = QStringLiteral("KestrovaTV for Dr. Smile");
const QString kPickerTitle = QStringLiteral("YouTube Video Selector");
const QString kFirstRow = QStringLiteral("1\tbrushing-basics-red\t\tBrushing Basics\t100");

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// The right end of the dark (black) text in a picture, -1 when there is
// none. The red of "Invalid YouTube link or video ID." does not count.
int inkRight(const QImage &picture)
{
    int right = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = right + 1; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 80)
                right = x;
    return right;
}

// A window's rectangle on the screen, once it is mapped at that size.
QRect waitForWindow(FakeInput &input, const QString &title, QSize size)
{
    QRect rect;
    const bool mapped = QTest::qWaitFor(
        [&] {
            rect = input.windowRect(title);
            return rect.isValid() && (size.isEmpty() || rect.size() == size);
        },
        kBound);
    return mapped ? rect : QRect();
}
} // namespace

class TestE2EYouTube : public QObject
{
    Q_OBJECT

    StandinService mService;
    FakeInput mInput;

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.setAccount(QString(), QString(), QStringLiteral("Dr. Smile"));
        QVERIFY(mInput.open());
        QVERIFY(QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots")));
    }

    void pastedLinkBecomesARow()
    {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        mService.applyToProcess(env);
        mService.applyVideoHostToProcess(env);
        env.insert(QStringLiteral("KESTROVATV_VIDEO_DOMAIN"), QStringLiteral("www.youtube.com"));
        env.insert(QStringLiteral("KESTROVATV_VIDEO_SHORT_HOST"), QStringLiteral("youtu.be"));
        const QPair<QString, QString> tokens = mService.issueTokens();
        const QJsonObject prefs{{QStringLiteral("eula_agree"), true},
                                {QStringLiteral("access_token"), tokens.first},
                                {QStringLiteral("refresh_token"), tokens.second},
                                {QStringLiteral("playlist"), kFirstRow},
                                {QStringLiteral("winLeft"), 100},
                                {QStringLiteral("winTop"), 80},
                                {QStringLiteral("winWidth"), 1200},
                                {QStringLiteral("winHeight"), 600}};
        QVERIFY(writeProgramPrefs(root.path(), prefs));

        ProgramRun run(env);
        run.start();
        QVERIFY(run.waitForLine(QStringLiteral("window"), kMainTitle));
        const QRect main = waitForWindow(mInput, kMainTitle, QSize());
        QVERIFY(main.isValid() && main.width() == 1200 && main.height() >= 600);
        // The controls lie on the content below the menu bar; the YouTube
        // add button is 264 x 40 at 0, 272.
        const QPoint content(main.left(), main.bottom() + 1 - 600);
        // Pressed again while the window is still coming up and took no
        // input yet; an open picker keeps the main window from taking more.
        QVERIFY(QTest::qWaitFor(
            [&] {
                mInput.click(content + QPoint(132, 292));
                return run.waitForLine(QStringLiteral("window"), kPickerTitle, 2000);
            },
            kBound));
        const QRect picker = waitForWindow(mInput, kPickerTitle, QSize(442, 158));
        QVERIFY(picker.isValid());
        QVERIFY(main.contains(picker));
        const QRect label(picker.topLeft() + QPoint(36, 36), QSize(341, 20));
        // The prompt is on the screen: the picker has painted.
        int promptRight = -1;
        QVERIFY(QTest::qWaitFor([&] { return (promptRight = inkRight(screen().copy(label))) >= 0; }, kBound));

        // Paste a link into the field.
        QGuiApplication::clipboard()->setText(QStringLiteral("https://www.youtube.com/watch?v=abc&t=10s"));
        mInput.click(picker.topLeft() + QPoint(36 + 185, 68 + 11));
        QTest::qWait(200);
        mInput.key("v", true);

        // The lookup reaches the service...
        QVERIFY(QTest::qWaitFor([&] { return !mService.requests(QStringLiteral("/oembed")).isEmpty(); }, kBound));
        const QList<StandinRequest> asked = mService.requests(QStringLiteral("/oembed"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].path, QStringLiteral("/oembed?url=www.youtube.com/watch%3Fv%3Dabc&format=json"));
        QCOMPARE(asked[0].header("Accept"), QByteArray("application/json"));
        QVERIFY(asked[0].header("Authorization").isEmpty());
        // ...and its title comes on the screen: black text again, ending
        // well short of where the longer prompt ended ("A Visit to the
        // Dentist" is about 60% of its width; the red invalid text is no
        // black ink at all).
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int right = inkRight(screen().copy(label));
                return right >= 0 && right < promptRight * 8 / 10;
            },
            kBound));
        QVERIFY(screen().copy(picker).save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e-youtube-picker.png")));

        // OK: the row is appended, selected and stored.
        mInput.click(picker.topLeft() + QPoint(326 + 40, 102 + 10));
        QVERIFY(QTest::qWaitFor([&] { return !mInput.windowRect(kPickerTitle).isValid(); }, kBound));
        const QString expected = kFirstRow + QStringLiteral("\n2\tabc\t\tA Visit to the Dentist\t100");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return readProgramPrefs(root.path()).value(QStringLiteral("playlist")).toString() == expected;
            },
            kBound));
        QTest::qWait(300);
        QVERIFY(screen().copy(main).save(QStringLiteral(KTV_BINARY_DIR "/shots/e2e-youtube-list.png")));
        QVERIFY(run.dialogLines().filter(QStringLiteral("message")).isEmpty());
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).size(), 1);
        run.process().kill();
        QVERIFY(run.process().waitForFinished(kBound));
    }

    void cleanupTestCase()
    {
        clearStoredTokens();
        mService.stop();
    }
};

KTV_TEST_MAIN(TestE2EYouTube, QApplication, Suite::OwnFolders)

#include "tst_e2e_youtube.moc"
