// The education and greeting pickers against the stand-in service: one
// window built twice, driven as the practice uses it through the main
// window's add buttons.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "SuiteMain.h"
#include "PickerFixture.h"
#include "base/ProgressWheel.h"
#include "account/UserAuthenticator.h"
#include "base/FileTypes.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ChooseGreetingWindow.h"
#include "catalogue/ChooseMarketingWindow.h"
#include "catalogue/ChooseYouTubeWindow.h"
#include "catalogue/ChooseZEKUWindow.h"
#include "platform/Dialogs.h"
#include "platform/Shared.h"
#include "playlist/AddPlaylistItemButton.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

namespace {
// The first dialog message expected whenever a listing fails or its 200 body is no list of videos.
// The greeting picker is expected to show this same education wording.
const QString kFailed = QStringLiteral(
    "Could not get list of patient education videos from Kestrova server. Please check your Internet connection and "
    "try again.");

// Holds three values for each picker: the service path its listing is scripted and logged on, the
// kind written first in the row OK appends, and the prompt its label shows.
struct Which {
    QString path;
    QString kind;
    QString label;
};
// Any name other than "education" yields the greeting values, so every data row must use one of
// the two names exactly.
Which which(const QString &name)
{
    if (name == QLatin1String("education"))
        return {QStringLiteral("/api/list-edu"), QStringLiteral("1"), QStringLiteral("Choose a patient education video:")};
    return {QStringLiteral("/api/list-greeting"), QStringLiteral("3"), QStringLiteral("Choose a holiday greeting:")};
}
} // namespace

// One fixture serves every slot. It is set up once, reset before each test and torn down at the
// end, so scripts, dialog messages and playlist rows from one test do not reach the next.
class TestSelectors : public QObject
{
    Q_OBJECT

    PickerFixture f;

    // Presses the add button of that picker, as a person does.
    VideoSelectorWindow *open(const QString &name)
    {
        // The main window comes from the fixture, so every press lands on the window whose
        // playlist f.rows() and f.list() read.
        MainWindow *main = f.main();
        AddPlaylistItemButton *button =
            name == QLatin1String("education") ? main->AddEducationButton() : main->AddGreetingButton();
        // The picker opens on the press, not on the release.
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // The picker is looked up after the press and before the release, because the press alone
        // opens it. A null result is returned as it is, for the caller's QVERIFY to catch.
        VideoSelectorWindow *picker = nullptr;
        if (name == QLatin1String("education"))
            picker = existing<ChooseZEKUWindow>();
        else
            picker = existing<ChooseGreetingWindow>();
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        return picker;
    }

    // OK turning on is the sign that the list is in. The QPointer catches a picker that closes
    // itself on a failed listing: the wait then ends, and the trailing "&& p" reports false
    // instead of touching a deleted window.
    static bool waitReady(VideoSelectorWindow *picker)
    {
        QPointer<VideoSelectorWindow> p(picker);
        return QTest::qWaitFor([&] { return !p || p->PushButton2()->isEnabled(); }, PickerFixture::kBound) && p;
    }

    // Adds the first column, shared by every data function. Its text goes through which() to
    // choose the path, kind and label.
    static void addPickers()
    {
        QTest::addColumn<QString>("picker");
    }

private slots:
    // A failed set-up stops the whole class, and the fixture's last error is shown as the reason.
    void initTestCase() { QVERIFY2(f.setUp(), qPrintable(f.lastError)); }
    void init() { f.reset(); }
    void cleanupTestCase() { f.tearDown(); }

    // The window and its controls at the opening, and once the list is in.
    void controls_data()
    {
        addPickers();
        QTest::newRow("education") << "education";
        QTest::newRow("greeting") << "greeting";
    }
    void controls()
    {
        QFETCH(QString, picker);
        // The listing answer is held back 1500 ms, so the loading state can be checked and
        // captured before any answer arrives.
        f.service.scriptDelay("GET", which(picker).path, 1500, 1);
        VideoSelectorWindow *w = open(picker);
        QVERIFY(w);
        // Loading: the popup empty and off, OK off, the wheel turning. Seen
        // before the event loop runs again, so before any answer can be in.
        QCOMPARE(w->PopupMenu1()->count(), 0);
        QVERIFY(!w->PopupMenu1()->isEnabled());
        QVERIFY(!w->PushButton2()->isEnabled());
        QVERIFY(w->ProgressWheel1()->isVisible());
        // A request object exists while loading. The cancel test relies on the same accessor to
        // watch the request go away.
        QVERIFY(w->GetZEKUList());
        PickerFixture::shoot(w, picker + QStringLiteral("_loading"));

        // The exposure wait comes only after the loading checks, because it runs the event loop
        // and could let an answer in.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Kestrova Video Selector"));
        // The size, minimum and maximum are all 342 by 156, so the sheet cannot be resized.
        QCOMPARE(w->size(), QSize(342, 156));
        QCOMPARE(w->minimumSize(), QSize(342, 156));
        QCOMPARE(w->maximumSize(), QSize(342, 156));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // A sheet: over the main window, which takes no input meanwhile.
        QCOMPARE(w->parentWidget(), static_cast<QWidget *>(f.main()));
        QCOMPARE(w->windowModality(), Qt::WindowModal);
        // The picker must be the application's active modal widget; openingIsNoted finds pickers
        // the same way.
        QVERIFY(QApplication::activeModalWidget() == w);

        QCOMPARE(w->PushButton1()->geometry(), QRect(36, 100, 80, 20));
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("Cancel"));
        QVERIFY(w->PushButton1()->isEnabled());
        QVERIFY(!w->PushButton1()->isDefault());
        QCOMPARE(w->Label1()->geometry(), QRect(36, 36, 209, 20));
        QCOMPARE(w->Label1()->text(), which(picker).label);
        QCOMPARE(w->Label1()->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(w->PopupMenu1()->geometry(), QRect(36, 68, 270, 20));
        QCOMPARE(w->PushButton2()->geometry(), QRect(226, 100, 80, 20));
        QCOMPARE(w->PushButton2()->text(), QStringLiteral("OK"));
        QVERIFY(w->PushButton2()->isDefault());
        QCOMPARE(w->ProgressWheel1()->geometry(), QRect(290, 38, 16, 16));
        // Tab order: Cancel, the popup, OK.
        QCOMPARE(PickerFixture::tabOrder(w), (QStringList{"PushButton1", "PopupMenu1", "PushButton2"}));

        // From here the listing has arrived, so the ready state is checked on the same window.
        QVERIFY(waitReady(w));
        QVERIFY(w->PopupMenu1()->isEnabled());
        // Index 0 means the first entry is already chosen, so OK adds that one without any choice
        // being made.
        QCOMPARE(w->PopupMenu1()->currentIndex(), 0);
        QVERIFY(!w->ProgressWheel1()->isVisible());
        QVERIFY(f.dialogs->messages.isEmpty());
        PickerFixture::shoot(w, picker + QStringLiteral("_ready"));
    }

    // The names as listed and stored: the first "amp;" only becomes "&".
    void namesAndOK_data()
    {
        addPickers();
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("choose");
        // Four names that exercise the "&amp;" rule: one occurrence, two occurrences, none, and an
        // upper-case "AMP;".
        const QByteArray amp = PickerFixture::videos({{QStringLiteral("Crowns &amp; Bridges"), QStringLiteral("crowns")},
                                                      {QStringLiteral("A &amp; B &amp; C"), QStringLiteral("abc")},
                                                      {QStringLiteral("Plain name"), QStringLiteral("plain")},
                                                      {QStringLiteral("AMP; upper"), QStringLiteral("upper")}});
        // The first "&amp;" becomes "&", which the menu then shows doubled as "&&" so that it is
        // no shortcut mark. For example, "A &amp; B &amp; C" becomes "A && B &amp; C". The
        // upper-case "AMP;" stays as it is, so the match is case-sensitive.
        const QStringList ampShown{QStringLiteral("Crowns && Bridges"), QStringLiteral("A && B &amp; C"),
                                   QStringLiteral("Plain name"), QStringLiteral("AMP; upper")};
        // Equal names and equal slugs are both kept as separate entries in listed order. Nothing
        // is merged.
        const QByteArray same = PickerFixture::videos({{QStringLiteral("Same"), QStringLiteral("s1")},
                                                       {QStringLiteral("Same"), QStringLiteral("s2")},
                                                       {QStringLiteral("Other"), QStringLiteral("s2")}});
        const QStringList sameShown{QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Other")};
        // A line or paragraph separator in a name: one line, in the menu and in the row.
        const QByteArray lines = PickerFixture::videos({{QStringLiteral("Spring\u2028Summer\u2029Smiles"), QStringLiteral("spring")},
                                                        {QStringLiteral("Plain name"), QStringLiteral("plain")}});
        // U+2028 and U+2029 each become one space, in the menu and in the stored row alike.
        const QStringList linesShown{QStringLiteral("Spring Summer Smiles"), QStringLiteral("Plain name")};
        // Each case runs for both pickers. The last value picks the entry whose slug and name must
        // appear in the new row.
        for (const char *p : {"education", "greeting"}) {
            QTest::addRow("%s amp first row", p) << p << amp << ampShown
                                                 << QStringList{"crowns", "abc", "plain", "upper"} << 0;
            QTest::addRow("%s amp twice", p) << p << amp << ampShown << QStringList{"crowns", "abc", "plain", "upper"} << 1;
            QTest::addRow("%s equal names and slugs", p) << p << same << sameShown << QStringList{"s1", "s2", "s2"} << 2;
            QTest::addRow("%s separators in a name", p) << p << lines << linesShown << QStringList{"spring", "plain"} << 0;
        }
    }
    void namesAndOK()
    {
        QFETCH(QString, picker);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, tags);
        QFETCH(int, choose);
        f.service.script("GET", which(picker).path, 200, body);
        // A row already exists and nothing is selected (index -1), so the appended row must land
        // at index 1 and end up as the only selection.
        f.list()->AddRow({QStringLiteral("0"), QStringLiteral("file:///a.mp4"), QString(), QStringLiteral("a.mp4"),
                          QStringLiteral("40")});
        f.list()->setListIndex(-1);
        VideoSelectorWindow *w = open(picker);
        QVERIFY(waitReady(w));
        QStringList texts, data;
        for (int i = 0; i < w->PopupMenu1()->count(); ++i) {
            texts << w->PopupMenu1()->itemText(i);
            data << w->PopupMenu1()->itemData(i).toString();
        }
        QCOMPARE(texts, shown);
        QCOMPARE(data, tags);
        w->PopupMenu1()->setCurrentIndex(choose);
        // The QPointer watches the picker, because OK closes it and the test waits for that.
        QPointer<QWidget> gone(w);
        QTest::mouseClick(w->PushButton2(), Qt::LeftButton);
        QVERIFY(PickerFixture::waitGone(gone));
        // A row joins its five cells with "|": kind, slug, an empty cell, name and 100. For
        // example, education with choice 0 gives "1|crowns||Crowns && Bridges|100", so the doubled
        // "&&" is stored too.
        QCOMPARE(f.rows(), (QStringList{QStringLiteral("0|file:///a.mp4||a.mp4|40"),
                                        which(picker).kind + QLatin1Char('|') + tags[choose] + QStringLiteral("||") +
                                            shown[choose] + QStringLiteral("|100")}));
        // The new row becomes the selection, and only it.
        QCOMPARE(f.list()->ListIndex(), 1);
        QCOMPARE(f.list()->SelCount(), 1);
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    // Every status but 200 fails, whatever the body: the message, then the
    // body as plain text, then the picker closes.
    void statusFailures_data()
    {
        addPickers();
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("second");
        const QByteArray list = PickerFixture::videos({{QStringLiteral("A"), QStringLiteral("a")}});
        // A 5000-character body, used to check the cut applied to the second message.
        const QByteArray longBody(5000, 'x');
        for (const char *p : {"education", "greeting"}) {
            // A well-formed list under status 201 still fails, and the list text itself is shown
            // as the second message.
            QTest::addRow("%s 201 with a list", p) << p << 201 << list << QString::fromUtf8(list);
            // An empty body still gives a second message, and that message is empty.
            QTest::addRow("%s 204", p) << p << 204 << QByteArray() << QString();
            QTest::addRow("%s 304", p) << p << 304 << QByteArray() << QString();
            QTest::addRow("%s 404", p) << p << 404 << QByteArray("{\"error\":\"not found\"}")
                                       << QStringLiteral("{\"error\":\"not found\"}");
            QTest::addRow("%s 500 markup", p) << p << 500 << QByteArray("<h1>Server Error</h1>")
                                              << QStringLiteral("<h1>Server Error</h1>");
            // Only the first 2000 characters are kept, followed by an ellipsis (U+2026).
            QTest::addRow("%s 500 long body cut", p)
                << p << 500 << longBody << QString(2000, QLatin1Char('x')) + QChar(0x2026);
        }
    }
    void statusFailures()
    {
        QFETCH(QString, picker);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, second);
        f.service.script("GET", which(picker).path, status, body);
        // The picker closes on its own after the messages, so only a QPointer can be checked
        // safely.
        QPointer<QWidget> w(open(picker));
        QVERIFY(PickerFixture::waitGone(w));
        // Exactly two messages, in this order: the fixed text first, then the body as plain text.
        QCOMPARE(f.dialogs->messages, (QStringList{kFailed, second}));
        QVERIFY(f.rows().isEmpty());
    }

    // A 200 whose body is no list of videos: one message, then closed.
    void notAList_data()
    {
        addPickers();
        QTest::addColumn<QByteArray>("body");
        for (const char *p : {"education", "greeting"}) {
            QTest::addRow("%s not JSON", p) << p << QByteArray("<html>maintenance</html>");
            QTest::addRow("%s empty body", p) << p << QByteArray();
            QTest::addRow("%s an object", p) << p << QByteArray("{\"name\":\"A\",\"slug\":\"a\"}");
            QTest::addRow("%s a number", p) << p << QByteArray("5");
            // One element that is not an object rejects the whole list, even though the first
            // element is valid.
            QTest::addRow("%s an element no object", p) << p << QByteArray("[{\"name\":\"A\",\"slug\":\"a\"},3]");
            // One element missing its slug likewise rejects the entries before it.
            QTest::addRow("%s no slug", p) << p << QByteArray("[{\"name\":\"A\",\"slug\":\"a\"},{\"name\":\"B\"}]");
            QTest::addRow("%s name no text", p) << p << QByteArray("[{\"name\":7,\"slug\":\"a\"}]");
            QTest::addRow("%s invalid UTF-8", p) << p << QByteArray("[{\"name\":\"\xff\xfe\",\"slug\":\"a\"}]");
        }
    }
    void notAList()
    {
        QFETCH(QString, picker);
        QFETCH(QByteArray, body);
        f.service.script("GET", which(picker).path, 200, body);
        QPointer<QWidget> w(open(picker));
        QVERIFY(PickerFixture::waitGone(w));
        // Exactly one message here: unlike status failures, the body is never shown.
        QCOMPARE(f.dialogs->messages, QStringList{kFailed});
        QVERIFY(f.rows().isEmpty());
    }

    // No answer at all: the client's reason, then closed.
    void networkError_data()
    {
        addPickers();
        QTest::newRow("education") << "education";
        QTest::newRow("greeting") << "greeting";
    }
    void networkError()
    {
        QFETCH(QString, picker);
        // The current address is kept so it can be restored once the request has been made.
        const QString host = UserAuthenticator::zekuURL();
        // A port on loopback nobody listens on.
        UserAuthenticator::setZekuURL(QStringLiteral("127.0.0.1:1"));
        QPointer<QWidget> w(open(picker));
        UserAuthenticator::setZekuURL(host);
        QVERIFY(PickerFixture::waitGone(w));
        QCOMPARE(f.dialogs->messages.size(), 1);
        // The only message must carry the network reason, which contains "refused" in any case.
        QVERIFY2(f.dialogs->messages[0].contains(QLatin1String("refused"), Qt::CaseInsensitive),
                 qPrintable(f.dialogs->messages[0]));
        QVERIFY(f.rows().isEmpty());
    }

    // Cancel while the list loads: closed at once, the request aborted, and
    // its answer, when the service sends it, finds no picker.
    void cancelWhileLoading_data() { networkError_data(); }
    void cancelWhileLoading()
    {
        QFETCH(QString, picker);
        // Held back well past any wait for the service's log on a loaded
        // machine, so the picker is still loading when Cancel is pressed.
        f.service.scriptDelay("GET", which(picker).path, 5000);
        VideoSelectorWindow *w = open(picker);
        // The QPointer shows whether Cancel destroys the request.
        QPointer<HttpRequest> request(w->GetZEKUList());
        // The service must have logged the request, so Cancel meets one already sent.
        QVERIFY(f.waitForRequests(which(picker).path, 1));
        QVERIFY(request);
        QPointer<QWidget> gone(w);
        QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
        // Null right after the click, before any further event-loop turn: Cancel removes the
        // request at once.
        QVERIFY(request.isNull());
        QVERIFY(PickerFixture::waitGone(gone));
        // Past the service's delay nothing more comes.
        QTest::qWait(6000);
        QVERIFY(f.dialogs->messages.isEmpty());
        QVERIFY(f.rows().isEmpty());
    }

    // The close box during a failing answer's delay: nothing is shown later.
    void lateFailureDropped()
    {
        // A 500 with the body "late", held back 5000 ms, so the picker is closed before the
        // failure could be handled.
        f.service.script("GET", QStringLiteral("/api/list-edu"), 500, "late", 5000);
        VideoSelectorWindow *w = open(QStringLiteral("education"));
        QVERIFY(f.waitForRequests(QStringLiteral("/api/list-edu"), 1));
        QVERIFY(w->GetZEKUList());
        QPointer<QWidget> gone(w);
        w->close();
        QVERIFY(PickerFixture::waitGone(gone));
        // Waits past the 5000 ms delay; the late failure must still produce no message.
        QTest::qWait(6000);
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    // Each opening is a new picker with a request of its own; the headers
    // in order, with the account's token.
    void twoOpeningsTwoRequests_data() { networkError_data(); }
    void twoOpeningsTwoRequests()
    {
        QFETCH(QString, picker);
        VideoSelectorWindow *first = open(picker);
        QVERIFY(waitReady(first));
        // A second press while it is open shows the same picker.
        if (picker == QLatin1String("education"))
            f.main()->AddZEKU();
        else
            f.main()->AddGreeting();
        // Gives any second picker or request time to appear before the counts are checked.
        QTest::qWait(200);
        QCOMPARE(open(picker), first);
        // One request only: reopening the visible picker fetched nothing new.
        QCOMPARE(f.requests(which(picker).path).size(), 1);
        QPointer<QWidget> gone(first);
        QTest::mouseClick(first->PushButton1(), Qt::LeftButton);
        QVERIFY(PickerFixture::waitGone(gone));
        VideoSelectorWindow *second = open(picker);
        QVERIFY(second);
        QVERIFY(waitReady(second));
        const QList<StandinRequest> log = f.requests(which(picker).path);
        // Two requests: the picker opened after Cancel sent a request of its own.
        QCOMPARE(log.size(), 2);
        for (const StandinRequest &r : log) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.path, which(picker).path);
            QVERIFY2(f.isCatalogueRequest(r), qPrintable(r.path));
            QVERIFY(r.body.isEmpty());
        }
        QVERIFY(f.rows().isEmpty());
    }

    // An empty list: the popup and OK come on; OK then only closes.
    void emptyList_data() { networkError_data(); }
    void emptyList()
    {
        QFETCH(QString, picker);
        // An empty JSON array counts as success, not as "not a list".
        f.service.script("GET", which(picker).path, 200, "[]");
        VideoSelectorWindow *w = open(picker);
        QVERIFY(waitReady(w));
        QVERIFY(w->PopupMenu1()->isEnabled());
        QCOMPARE(w->PopupMenu1()->count(), 0);
        QVERIFY(!w->ProgressWheel1()->isVisible());
        QPointer<QWidget> gone(w);
        // OK with an empty menu closes the picker, and neither a row nor a message follows.
        QTest::mouseClick(w->PushButton2(), Qt::LeftButton);
        QVERIFY(PickerFixture::waitGone(gone));
        QVERIFY(f.rows().isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    // Every picker notes its opening in the dialog log by its title, once,
    // also when its add button is pressed again while it is open.
    void openingIsNoted_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("title");
        // Education and greeting share one title, so this test tells them apart only by the Picker
        // value emitted.
        QTest::newRow("education") << int(Picker::Education) << QStringLiteral("Kestrova Video Selector");
        QTest::newRow("greeting") << int(Picker::Greeting) << QStringLiteral("Kestrova Video Selector");
        QTest::newRow("marketing") << int(Picker::Marketing) << QStringLiteral("Marketing Video Selector");
        QTest::newRow("YouTube") << int(Picker::YouTube) << QStringLiteral("YouTube Video Selector");
    }
    void openingIsNoted()
    {
        QFETCH(int, which);
        QFETCH(QString, title);
        // The main window is created before the log is cleared, so the log then holds picker
        // openings only.
        f.main();
        f.dialogs->windows.clear();
        // Emitted twice, like two presses. The second must neither note the title again nor open
        // another picker.
        for (int press = 0; press < 2; ++press)
            emit MainWindow::events().pickerWanted(Picker(which));
        QWidget *picker = QApplication::activeModalWidget();
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), title);
        QCOMPARE(f.dialogs->windows, QStringList{title});
        QPointer<QWidget> gone(picker);
        picker->close();
        QVERIFY(PickerFixture::waitGone(gone));
        // Closing the picker adds no entry to the log.
        QCOMPARE(f.dialogs->windows, QStringList{title});
    }

    // The platform's message box shows a server's text as it is, never as
    // markup.
    void messageBoxIsPlainText()
    {
        // With no instance set, the platform's own message box is used instead of the recording
        // one.
        Dialogs::setInstance(nullptr);
        QString format;
        // Queued before message() blocks. The handler runs inside the box's modal loop, reads the
        // text format, then accepts the box so message() returns.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitFor([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }, 20000));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            format = box->textFormat() == Qt::PlainText ? QStringLiteral("plain") : QStringLiteral("other");
            box->accept();
        });
        Dialogs::instance().message(nullptr, QStringLiteral("<b>Server Error</b>"));
        // The recording dialogs are restored before the check, so a failing comparison does not
        // leave later tests with real boxes.
        Dialogs::setInstance(f.dialogs);
        QCOMPARE(format, QStringLiteral("plain"));
    }
};

KTV_TEST_MAIN(TestSelectors, QApplication, Suite::OwnFolders, FileTypes::Initialize)

#include "tst_selectors.moc"
