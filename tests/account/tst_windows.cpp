// The three sign-in windows as laid out: size, controls, centring, the
// licence window's scroll gate and acceptance. Each window is also rendered
// to a PNG in the build folder (shots/) to be looked at.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

#include "FakeInput.h"
#include "SuiteMain.h"
#include "SignInFixture.h"
#include "account/ConnectWindow.h"
#include "account/EULAWindow.h"
#include "account/LoginWindow.h"
#include "base/ProgressWheel.h"
#include "base/Images.h"
#include "platform/Shared.h"
#include "platform/WindowPlacement.h"

using namespace SignInFixture;

namespace {
// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;
// An account answer held back past every wait here: the connection window
// that waits for it stays open while the test looks at it (closing the
// window drops the request).
constexpr int kHeldMs = 10 * kBound;

// Runs the event loop until the licence window's poll has run that many
// more times (its own handler runs first).
bool waitForPolls(EULAWindow *w, int polls)
{
    // The spy counts only emissions made after it is built, and it is connected after the window's
    // own handler, so once it has counted a poll, that poll's check of the scroll position has
    // already run.
    QSignalSpy spy(w->Timer1(), &ModeTimer::action);
    // Returns false if the count is not reached within kBound milliseconds, so callers wrap it in
    // QVERIFY rather than waiting forever.
    return QTest::qWaitFor([&] { return spy.count() >= polls; }, kBound);
}

// A failing QVERIFY here returns from this helper only, but QtTest still marks the calling test as
// failed.
void saveShot(QWidget *w, const char *name)
{
    // mkpath also makes missing parent folders and succeeds when the folder already exists, so
    // every shot after the first reuses it.
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    // grab renders the widget into a pixmap, and save picks the PNG format from the file suffix;
    // e.g. name "login" gives shots/login.png.
    QVERIFY(w->grab().save(QStringLiteral(KTV_BINARY_DIR "/shots/%1.png").arg(QLatin1String(name))));
}

QRect geometryOf(QWidget *parent, const char *name)
{
    // findChild searches all descendants by objectName, so a control nested inside a layout widget
    // is still found, though its geometry is then relative to that inner parent.
    QWidget *w = parent->findChild<QWidget *>(QString::fromLatin1(name));
    // A missing child gives an empty QRect, so the comparison fails and prints a null rectangle
    // instead of dereferencing null.
    return w ? w->geometry() : QRect();
}

// Created in initTestCase and deleted in cleanupTestCase; writeFile and the _data rows that use it
// run only between the two.
QTemporaryDir *gFiles = nullptr;
QString writeFile(const QString &name, const QByteArray &data)
{
    // The file lands inside the temporary folder, so it is removed together with gFiles at the end
    // of the run.
    QString path = gFiles->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}
} // namespace

// QtTest runs initTestCase once, then init before each test function (and before each data row),
// then cleanupTestCase once at the end.
class TestWindows : public QObject
{
    Q_OBJECT

    StandinService mService;
    // Installed as the process-wide secret store in initTestCase and reset by freshState before
    // every test.
    MemorySecretStore mSecrets;
    RecordingDialogs *mDialogs = nullptr;

    // The licence file must be set before the window is obtained, since the window reads its text
    // from whichever file is set at that moment.
    EULAWindow *openLicence(const QString &file)
    {
        EULAWindow::setLicenceFileForTests(file);
        EULAWindow *w = shared<EULAWindow>();
        // Returns null instead of failing here, so each caller's QVERIFY(w) reports the failure
        // inside the test that asked.
        if (!QTest::qWaitForWindowExposed(w, kBound))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        gFiles = new QTemporaryDir;
        // If the service fails to start, initTestCase fails and QtTest then runs no test
        // functions; lastError is printed with the failure.
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
        // Done before any window is made, so every window sees this store rather than the real
        // one.
        SecretStore::setInstance(&mSecrets);
        mDialogs = new RecordingDialogs;
    }

    void init()
    {
        // Each test starts from the same stored preferences and secrets, so tokens or the
        // agreement set by one row do not leak into the next.
        freshState(mSecrets);
        // Tests such as shortLicenceNeverEnables point the window at other files, so the bundled
        // licence is restored before every test.
        EULAWindow::setLicenceFileForTests(QStringLiteral(KTV_SOURCE_DIR "/resources/eula_en.rtf"));
    }

    void cleanupTestCase()
    {
        // Windows are closed before the helpers they may still use are deleted.
        closeAllWindows();
        delete mDialogs;
        delete gFiles;
    }

    void centredOrigin_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("origin");
        // Worked case: x = (1920 - 600) / 2 = 660 and y = (1080 - 300) / 2 = 390.
        QTest::newRow("sign-in 1080p") << QRect(0, 0, 1920, 1080) << QSize(600, 300) << QPoint(660, 390);
        // Both halves round toward zero: (1367 - 600) / 2 = 383.5 becomes 383 and (769 - 300) / 2
        // = 234.5 becomes 234.
        QTest::newRow("sign-in odd screen") << QRect(0, 0, 1367, 769) << QSize(600, 300) << QPoint(383, 234);
        // The screen's left edge is added: 100 + 660 = 760, while y stays 390.
        QTest::newRow("sign-in moved screen") << QRect(100, 0, 1920, 1080) << QSize(600, 300) << QPoint(760, 390);
        QTest::newRow("licence 1080p") << QRect(0, 0, 1920, 1080) << QSize(600, 400) << QPoint(660, 340);
        QTest::newRow("licence moved") << QRect(100, 0, 1920, 1080) << QSize(600, 400) << QPoint(760, 340);
        // (1920 - 328) / 2 = 796 and (1080 - 156) / 2 = 462.
        QTest::newRow("connect 1080p") << QRect(0, 0, 1920, 1080) << QSize(328, 156) << QPoint(796, 462);
        // Both offsets are added: 100 + 796 = 896 and 40 + 462 = 502.
        QTest::newRow("connect moved") << QRect(100, 40, 1920, 1080) << QSize(328, 156) << QPoint(896, 502);
        // Toward zero, not down: -983.5 becomes -983.
        QTest::newRow("left of the origin") << QRect(-1367, 0, 1367, 769) << QSize(600, 300) << QPoint(-983, 234);
    }

    void centredOrigin()
    {
        QFETCH(QRect, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, origin);
        QCOMPARE(WindowPlacement::centredOrigin(screen, window), origin);
    }

    void windowsOpenCentredOnTheMainScreen_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("sign-in") << 0;
        QTest::newRow("licence") << 1;
        QTest::newRow("connection") << 2;
    }

    void windowsOpenCentredOnTheMainScreen()
    {
        // The row number also indexes the expected origins below, so the order of the data rows
        // and of that array must match.
        QFETCH(int, which);
        QWidget *w = nullptr;
        if (which == 0) {
            w = shared<LoginWindow>();
        } else if (which == 1) {
            w = shared<EULAWindow>();
        } else {
            // The connection window needs both stored tokens, and the account answer is held back
            // so that the window is still open while its position is read.
            setPref("access_token", QStringLiteral("a"));
            setPref("refresh_token", QStringLiteral("r"));
            mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, R"({"name":"N"})", kHeldMs);
            w = shared<ConnectWindow>();
        }
        QVERIFY(QTest::qWaitForWindowExposed(w, kBound));
        // The first entry in the screen list is taken as the main screen.
        QRect screen = QGuiApplication::screens().first()->geometry();
        QCOMPARE(w->geometry().topLeft(), WindowPlacement::centredOrigin(screen, w->size()));
        // The fixed numbers are only checked on a 1920×1080 screen at the origin; on other screens
        // only agreement with centredOrigin is required.
        if (screen == QRect(0, 0, 1920, 1080)) {
            const QPoint expected[] = {QPoint(660, 390), QPoint(660, 340), QPoint(796, 462)};
            QCOMPARE(w->geometry().topLeft(), expected[which]);
        }
        // Clears the held answer so it is not served to a later test; if a comparison above fails,
        // this line is not reached.
        mService.resetScripts();
    }

    void signInWindowLayout()
    {
        LoginWindow *w = shared<LoginWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(w, kBound));
        QCOMPARE(w->windowTitle(), QStringLiteral("KestrovaTV"));
        QCOMPARE(w->size(), QSize(600, 300));
        QCOMPARE(w->minimumSize(), QSize(600, 300));
        QCOMPARE(w->maximumSize(), QSize(600, 300));
        // With neither hint set, the title bar offers no maximise or minimise button, matching the
        // fixed 600×300 size above.
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
        // Geometries are in the window's own coordinates, so the pixel numbers hold wherever the
        // window is placed on screen.
        QCOMPARE(geometryOf(w, "ConnectButton"), QRect(501, 86, 76, 20));
        QCOMPARE(geometryOf(w, "UserField"), QRect(362, 19, 215, 22));
        QCOMPARE(geometryOf(w, "PasswordField"), QRect(362, 52, 215, 22));
        QCOMPARE(geometryOf(w, "Label1"), QRect(279, 20, 71, 20));
        QCOMPARE(geometryOf(w, "Label2"), QRect(279, 53, 71, 20));
        QCOMPARE(geometryOf(w, "Canvas1"), QRect(16, 16, 251, 73));
        QCOMPARE(geometryOf(w, "VersionLabel"), QRect(8, 276, 180, 20));
        QCOMPARE(geometryOf(w, "PushButton1"), QRect(362, 86, 127, 20));
        QCOMPARE(w->ConnectButton()->text(), QStringLiteral("Login"));
        QVERIFY(w->ConnectButton()->isDefault());
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("Forgot Password"));
        QCOMPARE(w->Label1()->text(), QStringLiteral("Email:"));
        QCOMPARE(w->Label2()->text(), QStringLiteral("Password:"));
        QVERIFY(w->Label1()->alignment() & Qt::AlignRight);
        QCOMPARE(w->Label1()->palette().color(QPalette::WindowText), QColor(255, 254, 254));
        QCOMPARE(w->VersionLabel()->text(), QStringLiteral("2.0.1 build 261"));
        QCOMPARE(w->VersionLabel()->palette().color(QPalette::WindowText), QColor(254, 255, 255));
        QCOMPARE(w->PasswordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(w->UserField()->echoMode(), QLineEdit::Normal);
        // NoFocus keeps the picture out of the keyboard focus chain, so it can take focus neither
        // by tab nor by click.
        QCOMPARE(w->Canvas1()->focusPolicy(), Qt::NoFocus);
        // Typed text is kept exactly, blanks included, and never shown in clear.
        QTest::keyClicks(w->PasswordField(), QStringLiteral(" s3cret "));
        QCOMPARE(w->PasswordField()->text(), QStringLiteral(" s3cret "));
        // In Password mode displayText holds mask characters only, while text keeps what was
        // typed.
        QVERIFY(!w->PasswordField()->displayText().contains(QLatin1String("s3cret")));
        QTest::keyClicks(w->UserField(), QStringLiteral("info@practice.example"));
        // Taken after typing, so the shot shows a filled address and a masked password.
        saveShot(w, "login");
    }

    // The picture covers the whole window, or the background colour does.
    void signInBackgroundFillsTheWindow()
    {
        LoginWindow *w = shared<LoginWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(w, kBound));
        // The grabbed image has device pixels, so on a scaled display it is larger than the
        // window's logical size.
        QImage shot = w->grab().toImage();
        const QPixmap picture = Images::bluebg();
        for (QPoint p : {QPoint(2, 2), QPoint(597, 297), QPoint(300, 200), QPoint(590, 150)}) {
            // Logical points are scaled to device pixels; at ratio 2, (597, 297) reads pixel
            // (1194, 594).
            QColor c = shot.pixelColor(p * shot.devicePixelRatio());
            // Without the picture the exact background colour must show; with it, any opaque pixel
            // counts as covered.
            if (picture.isNull())
                QCOMPARE(c, LoginWindow::backgroundColour());
            else
                QVERIFY(c.alpha() == 255);
        }
    }

    void connectionWindowLayout()
    {
        setPref("access_token", QStringLiteral("a"));
        setPref("refresh_token", QStringLiteral("r"));
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, R"({"name":"N"})", kHeldMs);
        ConnectWindow *w = shared<ConnectWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(w, kBound));
        QCOMPARE(w->windowTitle(), QStringLiteral("Connecting to Kestrova..."));
        QCOMPARE(w->size(), QSize(328, 156));
        // Unlike the sign-in and licence windows, this one is not fixed in size; only these bounds
        // apply.
        QCOMPARE(w->minimumSize(), QSize(64, 64));
        QCOMPARE(w->maximumSize(), QSize(32000, 32000));
        QVERIFY(w->isModal());
        QCOMPARE(geometryOf(w, "ProgressWheel1"), QRect(156, 39, 16, 16));
        QCOMPARE(geometryOf(w, "PushButton1"), QRect(124, 76, 80, 20));
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("Cancel"));
        QVERIFY(!w->PushButton1()->isDefault());
        // All three timers use a period of 1.
        for (ModeTimer *t : {w->RefreshTimer(), w->LoginTimer(), w->ValidateTimer()})
            QCOMPARE(t->period(), 1);
        const int step = w->ProgressWheel1()->step();
        // A changed step after the window opened shows that the wheel is being animated, not just
        // drawn once.
        QVERIFY(QTest::qWaitFor([&] { return w->ProgressWheel1()->step() != step; }, kBound)); // it spins
        saveShot(w, "connect");
        // Closed before the script is cleared, while the held answer is still pending.
        w->close();
        mService.resetScripts();
    }

    void licenceWindowLayout()
    {
        EULAWindow *w = openLicence(QStringLiteral(KTV_SOURCE_DIR "/resources/eula_en.rtf"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("KestrovaTV End User License Agreement"));
        QCOMPARE(w->size(), QSize(600, 400));
        QCOMPARE(w->minimumSize(), QSize(600, 400));
        QCOMPARE(w->maximumSize(), QSize(600, 400));
        QCOMPARE(geometryOf(w, "TextArea1"), QRect(20, 20, 560, 333));
        QCOMPARE(geometryOf(w, "PushButton1"), QRect(260, 365, 80, 20));
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("I Agree"));
        QVERIFY(w->PushButton1()->isDefault());
        // The button starts disabled and is enabled only by the poll once the text has been
        // scrolled far enough.
        QVERIFY(!w->PushButton1()->isEnabled());
        QVERIFY(w->TextArea1()->isReadOnly());
        QCOMPARE(w->TextArea1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(w->Timer1()->period(), 100);
        QCOMPARE(w->Timer1()->mode(), ModeTimer::Multiple);
        const QString text = w->TextArea1()->toPlainText();
        QVERIFY(text.startsWith(QLatin1String("KestrovaTV End User License Agreement")));
        QVERIFY(text.contains(QStringLiteral("\u00a9 2026 Kestrova")));
        // Font names live in the RTF header; finding none shows the RTF was parsed rather than
        // loaded as raw text.
        QVERIFY(!text.contains(QLatin1String("Helvetica"))); // the font table is not text
        // The scroll gate below needs positions well above 100, which only a long text allows.
        QVERIFY(w->TextArea1()->verticalScrollBar()->maximum() > 600); // long enough to scroll well into
        saveShot(w, "eula");
    }

    // Enabled from the first poll that finds the position above 100, never disabled again.
    void scrollGate()
    {
        EULAWindow *w = openLicence(QStringLiteral(KTV_SOURCE_DIR "/resources/eula_en.rtf"));
        QVERIFY(w);
        QScrollBar *bar = w->TextArea1()->verticalScrollBar();
        // Exactly 100 must not count: two polls at this value leave the button off, so the test is
        // strictly above 100.
        bar->setValue(100);
        QVERIFY(waitForPolls(w, 2));
        QVERIFY(!w->PushButton1()->isEnabled());
        // 101 is the first value past the limit, and one poll is enough, since the window's
        // handler runs before the spy counts it.
        bar->setValue(101);
        QVERIFY(waitForPolls(w, 1));
        QVERIFY(w->PushButton1()->isEnabled());
        // Scrolling back to the top leaves the button on; nothing ever disables it again.
        bar->setValue(0);
        QVERIFY(waitForPolls(w, 2));
        QVERIFY(w->PushButton1()->isEnabled());
        saveShot(w, "eula-scrolled");
    }

    void shortLicenceNeverEnables()
    {
        // A minimal valid RTF whose single line fits the text area without scrolling.
        EULAWindow *w = openLicence(writeFile(QStringLiteral("short.rtf"), R"({\rtf1\ansi Short.\par})"));
        QVERIFY(w);
        QCOMPARE(w->TextArea1()->toPlainText().trimmed(), QStringLiteral("Short."));
        // setValue clamps to the bar's range, so when the text fits the position stays at a
        // maximum below 101 and the gate never opens.
        w->TextArea1()->verticalScrollBar()->setValue(500);
        QVERIFY(waitForPolls(w, 2));
        QVERIFY(!w->PushButton1()->isEnabled());
    }

    void unreadableLicenceNamesTheFile_data()
    {
        QTest::addColumn<QString>("path");
        // Data functions run after initTestCase, so gFiles already exists; the nested name points
        // to a folder that is never created.
        QTest::newRow("missing") << gFiles->filePath(QStringLiteral("nowhere/eula_en.rtf"));
        // Plain words with an .rtf suffix but no RTF header.
        QTest::newRow("not rtf") << writeFile(QStringLiteral("plain.rtf"), "just some words");
        QTest::newRow("a folder") << gFiles->path();
    }

    void unreadableLicenceNamesTheFile()
    {
        QFETCH(QString, path);
        EULAWindow *w = openLicence(path);
        QVERIFY(w);
        // The shown text must equal exactly what unreadableText builds for this path.
        QCOMPARE(w->TextArea1()->toPlainText(), EULAWindow::unreadableText(path));
        // The path is shown with the platform's separators, e.g. backslashes on Windows.
        QVERIFY(w->TextArea1()->toPlainText().contains(QDir::toNativeSeparators(path)));
        QVERIFY(!w->PushButton1()->isEnabled());
    }

    void acceptanceLeadsOn_data()
    {
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("connect");
        QTest::newRow("both tokens") << true << true << true;
        QTest::newRow("access only") << true << false << false;
        QTest::newRow("refresh only") << false << true << false;
        QTest::newRow("none") << false << false << false;
    }

    void acceptanceLeadsOn()
    {
        QFETCH(bool, access);
        QFETCH(bool, refresh);
        QFETCH(bool, connect);
        if (access)
            setPref("access_token", QStringLiteral("a"));
        if (refresh)
            setPref("refresh_token", QStringLiteral("r"));
        // Scripted in every row; the window only asks for it when both tokens are present.
        mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, R"({"name":"N"})", kHeldMs);
        EULAWindow *w = openLicence(QStringLiteral(KTV_SOURCE_DIR "/resources/eula_en.rtf"));
        QVERIFY(w);
        // QPointer becomes null once the window is destroyed, which shows that acceptance closed
        // and deleted it.
        QPointer<EULAWindow> guard(w);
        w->TextArea1()->verticalScrollBar()->setValue(101);
        // Return is pressed before any poll has seen the new position, while the default button is
        // still disabled.
        QTest::keyClick(w->TextArea1(), Qt::Key_Return); // not yet available: nothing happens
        QVERIFY(guard && !pref("eula_agree").isValid());
        QVERIFY(QTest::qWaitFor([&] { return w->PushButton1()->isEnabled(); }, kBound));
        // Which way the button is pressed is tied to the access flag only so that both ways get
        // used across the rows.
        if (access) // either way of pressing the default button
            QTest::keyClick(w->TextArea1(), Qt::Key_Return);
        else
            QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
        // The agreement is read only after the window is gone, since it is stored on acceptance.
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, kBound));
        QCOMPARE(pref("eula_agree"), QVariant(true));
        // Only the row with both tokens moves on to the connection window; every other row falls
        // back to a visible sign-in window.
        if (connect) {
            QVERIFY(existing<ConnectWindow>());
            QVERIFY(!existing<LoginWindow>());
        } else {
            QVERIFY(existing<LoginWindow>() && existing<LoginWindow>()->isVisible());
            QVERIFY(!existing<ConnectWindow>());
        }
        mService.resetScripts();
    }

    void closingTheLicenceStoresNothing()
    {
        EULAWindow *w = openLicence(QStringLiteral(KTV_SOURCE_DIR "/resources/eula_en.rtf"));
        QVERIFY(w);
        // Closing without agreeing must neither store the agreement nor open either follow-on
        // window.
        w->close();
        QVERIFY(!pref("eula_agree").isValid());
        QVERIFY(!existing<LoginWindow>());
        QVERIFY(!existing<ConnectWindow>());
    }

    // The close box of the only window on screen ends the program: nothing
    // else could bring a window back, and a program left running unseen
    // keeps any later start out. With a window left behind it, it does not.
    void closeBoxOfTheLastWindowEndsTheProgram_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("signInBehind");
        QTest::addColumn<bool>("ends");
        QTest::newRow("licence") << "licence" << false << true;
        QTest::newRow("sign-in") << "sign-in" << false << true;
        QTest::newRow("connection alone") << "connection" << false << true;
        QTest::newRow("connection over sign-in") << "connection" << true << false;
    }

    void closeBoxOfTheLastWindowEndsTheProgram()
    {
        QFETCH(QString, window);
        QFETCH(bool, signInBehind);
        QFETCH(bool, ends);
        QWidget *w = nullptr;
        if (window == QLatin1String("licence")) {
            w = openLicence(QStringLiteral(KTV_SOURCE_DIR "/resources/eula_en.rtf"));
        } else if (window == QLatin1String("sign-in")) {
            w = shared<LoginWindow>();
        } else {
            // For the row with sign-in behind, that window must be on screen first, so the
            // connection window opens over it.
            if (signInBehind)
                QVERIFY(QTest::qWaitForWindowExposed(shared<LoginWindow>(), kBound));
            // A stored sign-in keeps the window open while its check waits.
            setPref("access_token", QStringLiteral("a"));
            setPref("refresh_token", QStringLiteral("r"));
            mService.script("GET", QStringLiteral("/api/user-zekutv"), 200, R"({"name":"Slow"})", kHeldMs);
            w = shared<ConnectWindow>();
        }
        QVERIFY(w && QTest::qWaitForWindowExposed(w, kBound));
        FakeInput input;
        // The close box is reached through the window system rather than a direct close() call;
        // without an X display the row is skipped.
        if (!input.open())
            QSKIP("no X display to send the close box's message through");
        input.closeBox(w->winId());
        // With nothing left behind the close must end the program; with the sign-in window behind
        // only the connection window may go.
        QCOMPARE(waitForCloseOutcome(w, kBound), ends ? CloseOutcome::Quit : CloseOutcome::WindowGone);
        // The sign-in window must still be visible afterwards exactly in the row that opened it
        // first.
        QCOMPARE(existing<LoginWindow>() != nullptr && existing<LoginWindow>()->isVisible(), signInBehind);
        mService.resetScripts();
    }
};

// A full QApplication is used, since the tests build and show widgets.
KTV_TEST_MAIN(TestWindows, QApplication, Suite::OwnFolders, nullptr, SignInFixture::prepareApplication)

#include "tst_windows.moc"
