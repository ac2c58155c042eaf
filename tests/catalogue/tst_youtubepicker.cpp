// The YouTube link picker over a real main window, driven through its text
// field, its title requests answered by the stand-in service's oEmbed
// endpoint: states, label texts and colours, the answer rules, OK, Cancel,
// the close box, and what the service received.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include "SuiteMain.h"
#include "MemorySecretStore.h"
#include "RecordingDialogs.h"
#include "StandinService.h"
#include "base/ProgressWheel.h"
#include "base/ModernPreferences.h"
#include "catalogue/ChooseYouTubeWindow.h"
#include "catalogue/GetVideoTitle.h"
#include "catalogue/Pickers.h"
#include "catalogue/YouTubeLink.h"
#include "platform/ModeTimer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

namespace {
// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;
const QString kDomain = QStringLiteral("www.youtube.com");

QString oembedTarget(const QByteArray &encodedId)
{
    return QStringLiteral("/oembed?url=www.youtube.com/watch%3Fv%3D") + QString::fromLatin1(encodedId) +
           QStringLiteral("&format=json");
}

// What the picker shows.
struct Seen {
    QString label;
    QColor colour;
    bool ok = false;
    bool wheel = false;
    ModeTimer::Mode timer = ModeTimer::Off;

    static Seen of(ChooseYouTubeWindow *p)
    {
        return {p->Label1()->text(), p->labelColour(), p->PushButton2()->isEnabled(), p->ProgressWheel1()->isVisible(),
                p->GetVideoTitleTimer()->mode()};
    }
    bool operator==(const Seen &o) const
    {
        return label == o.label && colour == o.colour && ok == o.ok && wheel == o.wheel && timer == o.timer;
    }
};

char *toString(const Seen &s)
{
    return qstrdup(QStringLiteral("label \"%1\" %2, OK %3, wheel %4, timer %5")
                       .arg(s.label, s.colour.name(), s.ok ? "on" : "off", s.wheel ? "shown" : "hidden")
                       .arg(int(s.timer))
                       .toUtf8()
                       .constData());
}

// Whether any receiver is still connected to one of the request's outcome
// signals (asking cuts such connections).
bool anyoneListens(GetVideoTitle *request)
{
    bool any = QObject::disconnect(request, &GetVideoTitle::titleReceived, nullptr, nullptr);
    any |= QObject::disconnect(request, &GetVideoTitle::videoUnknown, nullptr, nullptr);
    any |= QObject::disconnect(request, &GetVideoTitle::answerNotJson, nullptr, nullptr);
    any |= QObject::disconnect(request, &GetVideoTitle::failed, nullptr, nullptr);
    return any;
}

Seen ready() { return {ChooseYouTubeWindow::kPromptText, QColor(0, 0, 0), false, false, ModeTimer::Off}; }
Seen pending(const Seen &before) { return {before.label, before.colour, false, true, ModeTimer::Single}; }
Seen waiting(const Seen &before) { return {before.label, before.colour, false, true, ModeTimer::Off}; }
Seen invalid(bool ok = false)
{
    return {ChooseYouTubeWindow::kInvalidText, QColor(0xFF, 0x11, 0x00), ok, false, ModeTimer::Off};
}
Seen verified(const QString &title)
{
    return {title, ChooseYouTubeWindow::standardTextColour(), true, false, ModeTimer::Off};
}
} // namespace

class TestYouTubePicker : public QObject
{
    Q_OBJECT

    StandinService mService;
    MemorySecretStore mSecrets;
    RecordingDialogs *mDialogs = nullptr;

    MainWindow *main() { return existing<MainWindow>(); }
    SegmentList *list() { return main()->SegmentsList(); }

    ChooseYouTubeWindow *openPicker()
    {
        main()->AddYouTube();
        ChooseYouTubeWindow *picker = existing<ChooseYouTubeWindow>();
        if (picker && !QTest::qWaitForWindowExposed(picker))
            qWarning("picker not exposed");
        return picker;
    }

    // A text pasted over the field's text.
    static void paste(ChooseYouTubeWindow *picker, const QString &text)
    {
        picker->TextField1()->selectAll();
        picker->TextField1()->insert(text);
        if (text.isEmpty())
            picker->TextField1()->clear();
    }

    // Waits (bounded) until the timer has fired and, when a request went
    // out, until its answer was handled or the picker closed.
    static bool settled(QPointer<ChooseYouTubeWindow> picker)
    {
        return QTest::qWaitFor(
            [&] {
                return !picker || !picker->isVisible() ||
                       (picker->GetVideoTitleTimer()->mode() == ModeTimer::Off &&
                        (!picker->MyGetVideoTitle() || !picker->MyGetVideoTitle()->isOutstanding()));
            },
            kBound);
    }

    // Waits (bounded) until the lookup has sent its request.
    static bool sent(ChooseYouTubeWindow *picker)
    {
        return QTest::qWaitFor(
            [&] {
                return picker->GetVideoTitleTimer()->mode() == ModeTimer::Off && picker->MyGetVideoTitle() &&
                       picker->MyGetVideoTitle()->isOutstanding();
            },
            kBound);
    }

    void shoot(QWidget *w, const char *name)
    {
        QVERIFY(w->grab().save(QStringLiteral(KTV_BINARY_DIR "/shots/%1.png").arg(QLatin1String(name))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
        mService.applyVideoHostInProcess();
        Settings::setForTests(Settings::VideoDomain, kDomain);
        Settings::setForTests(Settings::VideoShortHost, QStringLiteral("youtu.be"));
        SecretStore::setInstance(&mSecrets);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        ModernPreferences::Preferences()->Load();
        mDialogs = new RecordingDialogs;
        Pickers::install();
        QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    }

    void init()
    {
        *mDialogs = RecordingDialogs();
        Dialogs::setInstance(mDialogs);
        mService.resetScripts();
        mService.clearLog();
        MainWindow *w = shared<MainWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The playlist the previous test stored comes back with the window.
        w->SegmentsList()->RemoveAllRows();
    }

    void cleanup()
    {
        delete existing<ChooseYouTubeWindow>();
        delete existing<MainWindow>();
        QCoreApplication::processEvents();
        Settings::setForTests(Settings::VideoShortHost, QStringLiteral("youtu.be"));
    }

    void cleanupTestCase()
    {
        Dialogs::setInstance(nullptr);
        delete mDialogs;
        mService.stop();
    }

    // The window and its controls as they are at the opening.
    void windowAndControls()
    {
        ChooseYouTubeWindow *p = openPicker();
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("YouTube Video Selector"));
        QCOMPARE(p->size(), QSize(442, 158));
        QCOMPARE(p->minimumSize(), p->maximumSize());
        QVERIFY(p->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(p->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowFullscreenButtonHint)));
        QCOMPARE(p->windowModality(), Qt::WindowModal);
        QCOMPARE(p->parentWidget(), main());
        QVERIFY(!p->testAttribute(Qt::WA_SetPalette));

        const struct {
            QWidget *control;
            QRect rect;
        } table[] = {{p->PushButton1(), {36, 102, 80, 20}}, {p->Label1(), {36, 36, 341, 20}},
                     {p->PushButton2(), {326, 102, 80, 20}}, {p->TextField1(), {36, 68, 370, 22}},
                     {p->ProgressWheel1(), {390, 38, 16, 16}}};
        for (const auto &row : table)
            QCOMPARE(row.control->geometry(), row.rect);
        QCOMPARE(p->PushButton1()->text(), QStringLiteral("Cancel"));
        QVERIFY(p->PushButton1()->isEnabled() && !p->PushButton1()->isDefault());
        QCOMPARE(p->PushButton2()->text(), QStringLiteral("OK"));
        QVERIFY(p->PushButton2()->isDefault());
        QCOMPARE(p->Label1()->textFormat(), Qt::PlainText);
        QCOMPARE(p->Label1()->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(!p->Label1()->wordWrap());
        QVERIFY(p->TextField1()->isEnabled() && p->TextField1()->hasFrame() && p->TextField1()->text().isEmpty());
        QCOMPARE(p->TextField1()->echoMode(), QLineEdit::Normal);
        QVERIFY(p->TextField1()->inputMask().isEmpty());
        QCOMPARE(p->TextField1()->maxLength(), ChooseYouTubeWindow::kMaxTextLength);
        // Tab order: Cancel, OK, the field.
        auto nextByTab = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(nextByTab(p->PushButton1()), p->PushButton2());
        QCOMPARE(nextByTab(p->PushButton2()), p->TextField1());
        QCOMPARE(nextByTab(p->TextField1()), p->PushButton1());
        QCOMPARE(p->GetVideoTitleTimer()->period(), 500);
        QCOMPARE(Seen::of(p), ready());
        QVERIFY(p->YouTubeID.isEmpty() && p->YouTubeTitle.isEmpty() && !p->MyGetVideoTitle());
        shoot(p, "youtube-picker-ready");
        // The picker sends nothing when it opens.
        QTest::qWait(700);
        QVERIFY(mService.requests(QStringLiteral("/oembed")).isEmpty());
    }

    // Pending, Waiting and Verified, and the row OK appends and selects.
    void linkToTitleToRow()
    {
        list()->AddRow({"1", "brushing-basics-red", "", "Brushing Basics", "100"});
        ChooseYouTubeWindow *p = openPicker();
        mService.scriptDelay("GET", QStringLiteral("/oembed"), 1500);
        paste(p, QStringLiteral("https://www.youtube.com/watch?v=abc&t=10s"));
        QCOMPARE(Seen::of(p), pending(ready()));
        QVERIFY(p->GetVideoTitleTimer()->isCounting());
        QVERIFY(sent(p));
        QCOMPARE(Seen::of(p), waiting(ready()));
        QCOMPARE(p->YouTubeID, QStringLiteral("abc"));
        shoot(p, "youtube-picker-waiting");
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("A Visit to the Dentist")));
        QCOMPARE(p->YouTubeTitle, QStringLiteral("A Visit to the Dentist"));
        shoot(p, "youtube-picker-verified");

        QPointer<ChooseYouTubeWindow> open(p);
        QTest::mouseClick(p->PushButton2(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !open; }, kBound));
        QCOMPARE(list()->ListCount(), 2);
        const QStringList row{"2", "abc", "", "A Visit to the Dentist", "100"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(list()->Cell(1, c), row[c]);
        QCOMPARE(list()->ListIndex(), 1);
        QCOMPARE(list()->SelCount(), 1);
        QVERIFY(mDialogs->messages.isEmpty());
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).size(), 1);
    }

    // Changes in a row are looked up once, 500 ms after the last one.
    void burstOfChangesIsOneLookup()
    {
        ChooseYouTubeWindow *p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        paste(p, QStringLiteral("https://youtu.be/kid-smiles-9"));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("Healthy Smiles for Kids")));
        const QList<StandinRequest> sentRequests = mService.requests(QStringLiteral("/oembed"));
        QCOMPARE(sentRequests.size(), 1);
        QCOMPARE(sentRequests[0].path, oembedTarget("kid-smiles-9"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "title:<text>", "invalid" or "not json"
        QTest::newRow("200 title") << 200 << QByteArray(R"({"title":"Brushing & Flossing"})")
                                   << "title:Brushing & Flossing";
        QTest::newRow("200 empty title") << 200 << QByteArray(R"({"title":""})") << "title:";
        QTest::newRow("200 title is no rich text") << 200 << QByteArray(R"({"title":"<b>Bold</b> &amp; <i>x</i>"})")
                                                   << "title:<b>Bold</b> &amp; <i>x</i>";
        QTest::newRow("201") << 201 << QByteArray(R"({"title":"Created"})") << "invalid";
        QTest::newRow("404") << 404 << QByteArray("Not Found") << "invalid";
        QTest::newRow("500") << 500 << QByteArray(R"({"title":"Error"})") << "invalid";
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>Not JSON</html>") << "not json";
        QTest::newRow("200 empty body") << 200 << QByteArray() << "not json";
        QTest::newRow("200 array") << 200 << QByteArray(R"([{"title":"In an array"}])") << "not json";
        QTest::newRow("200 no title") << 200 << QByteArray(R"({"name":"x"})") << "not json";
        QTest::newRow("200 title not text") << 200 << QByteArray(R"({"title":42})") << "not json";
        QTest::newRow("200 title null") << 200 << QByteArray(R"({"title":null})") << "not json";
        QTest::newRow("200 not UTF-8") << 200 << QByteArray("{\"title\":\"caf\xE9\"}") << "not json";
        // Shown and stored on one line, as rows are.
        QTest::newRow("200 title with line breaks")
            << 200 << QByteArray(R"({"title":"Line one\nLine two\r\nthree\tfour\u0001five\u2028six\u0085seven"})")
            << "title:Line one Line two  three four five six seven";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        mService.script("GET", QStringLiteral("/oembed"), status, body);
        QPointer<ChooseYouTubeWindow> p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QVERIFY(settled(p));
        if (outcome.startsWith(QLatin1String("title:"))) {
            const QString title = outcome.mid(6);
            QCOMPARE(Seen::of(p), verified(title));
            QCOMPARE(p->YouTubeTitle, title);
            QCOMPARE(p->Label1()->textFormat(), Qt::PlainText);
            QTest::mouseClick(p->PushButton2(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
            QCOMPARE(list()->ListCount(), 1);
            QCOMPARE(list()->Cell(0, 3), title);
            QVERIFY(mDialogs->messages.isEmpty());
        } else if (outcome == QLatin1String("invalid")) {
            QCOMPARE(Seen::of(p), invalid());
            QVERIFY(p->YouTubeTitle.isEmpty());
            QCOMPARE(p->YouTubeID, QStringLiteral("abc"));
            QVERIFY(mDialogs->messages.isEmpty());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
            QCOMPARE(mDialogs->messages, QStringList{QStringLiteral("Could not verify video with YouTube.")});
            QCOMPARE(list()->ListCount(), 0);
        }
    }

    // A request that gets no answer: its reason, then the picker closes.
    void failedRequest()
    {
        mService.scriptClose("GET", QStringLiteral("/oembed"));
        QPointer<ChooseYouTubeWindow> p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(!mDialogs->messages[0].isEmpty());
        QVERIFY(mDialogs->messages[0] != QStringLiteral("Could not verify video with YouTube."));
        QCOMPARE(list()->ListCount(), 0);
    }

    // A short-link host that makes the pattern fail: its error, then the
    // picker closes.
    void patternError()
    {
        Settings::setForTests(Settings::VideoShortHost, QStringLiteral("you(tu.be"));
        QPointer<ChooseYouTubeWindow> p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
        QCOMPARE(mDialogs->messages.size(), 1);
        QCOMPARE(mDialogs->messages[0], QRegularExpression(YouTubeLink::pattern(QStringLiteral("you(tu.be"))).errorString());
        QVERIFY(mService.requests(QStringLiteral("/oembed")).isEmpty());
    }

    // Texts without a marker, and the empty field: red, nothing sent.
    void invalidTexts()
    {
        ChooseYouTubeWindow *p = openPicker();
        for (const QString &text : {QStringLiteral("dQw4w9WgXcQ"), QStringLiteral("https://www.youtube.com/shorts/abc"),
                                    QString()}) {
            paste(p, QStringLiteral("https://youtu.be/")); // a change, also before the empty text
            paste(p, text);
            QCOMPARE(p->GetVideoTitleTimer()->mode(), ModeTimer::Single);
            QVERIFY(settled(p));
            QCOMPARE(Seen::of(p), invalid());
        }
        QVERIFY(mService.requests(QStringLiteral("/oembed")).isEmpty());
        QVERIFY(p->YouTubeID.isEmpty());
        shoot(p, "youtube-picker-invalid");
    }

    // Red, then a good answer restores the standard colour; the prompt never
    // comes back. A change after a verified title disables OK until the next
    // 200, also for the same link; an id that matched stays after a text
    // that does not.
    void sequences()
    {
        ChooseYouTubeWindow *p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/unknown-id"));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), invalid());
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QCOMPARE(Seen::of(p), pending(invalid()));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("A Visit to the Dentist")));

        paste(p, QStringLiteral("https://youtu.be/abc"));
        QCOMPARE(Seen::of(p), pending(verified(QStringLiteral("A Visit to the Dentist"))));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("A Visit to the Dentist")));

        paste(p, QStringLiteral("no link"));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), invalid());
        QCOMPARE(p->YouTubeID, QStringLiteral("abc"));
        QCOMPARE(p->YouTubeTitle, QStringLiteral("A Visit to the Dentist"));

        // A watch link whose query starts with another parameter: that one
        // is sent as the id; the service does not know it.
        paste(p, QStringLiteral("https://www.youtube.com/watch?feature=share&v=abc"));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), invalid());
        QCOMPARE(p->YouTubeID, QStringLiteral("feature=share"));
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).last().path, oembedTarget("feature%3Dshare"));

        // The text ends right after the marker: the empty id is sent.
        paste(p, QStringLiteral("https://www.youtube.com/watch?"));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), invalid());
        QCOMPARE(p->YouTubeID, QString());
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).last().path, oembedTarget(""));
    }

    // OK writes what the last lookup and answer set, whatever the field holds.
    void okWritesTheProperties()
    {
        QPointer<ChooseYouTubeWindow> p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/Xy_12-ab3Cd"));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("Brushing and Flossing, Step by Step")));
        paste(p, QStringLiteral("https://youtu.be/kid-smiles-9"));
        p->PushButton2_Action();
        QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->Cell(0, 1), QStringLiteral("Xy_12-ab3Cd"));
        QCOMPARE(list()->Cell(0, 3), QStringLiteral("Brushing and Flossing, Step by Step"));
        // The change's lookup never ran: the picker had closed.
        QTest::qWait(800);
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).size(), 1);
    }

    // A slow answer to an earlier lookup that would arrive after the later
    // lookup's answer changes nothing: it was aborted when it was let go.
    void slowEarlierAnswer()
    {
        const QString slow = oembedTarget("abc");
        mService.scriptDelay("GET", slow, 3000, 1);
        ChooseYouTubeWindow *p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QVERIFY(sent(p));
        // The service has it (the change below aborts it on the client's side).
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/oembed")).size() == 1; }, kBound));
        QPointer<GetVideoTitle> earlier = p->MyGetVideoTitle();
        paste(p, QStringLiteral("https://youtu.be/kid-smiles-9"));
        // The change let go of it: nothing of it reaches the picker any more.
        QVERIFY(earlier && !earlier->isOutstanding());
        QVERIFY(!anyoneListens(earlier));
        QVERIFY(!p->MyGetVideoTitle());
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("Healthy Smiles for Kids")));
        QVERIFY(QTest::qWaitFor([&] { return !earlier; }, kBound));
        // Well past the time the slow answer was held back.
        QTest::qWait(4000);
        QCOMPARE(Seen::of(p), verified(QStringLiteral("Healthy Smiles for Kids")));
        QCOMPARE(p->YouTubeID, QStringLiteral("kid-smiles-9"));
        QCOMPARE(p->YouTubeTitle, QStringLiteral("Healthy Smiles for Kids"));
        QVERIFY(mDialogs->messages.isEmpty());
        const QList<StandinRequest> got = mService.requests(QStringLiteral("/oembed"));
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].path, slow);
    }

    // A slow answer for a link the user has since replaced: the change drops
    // it and turns OK off, and only the answer for the text now in the field
    // turns OK on. OK and Return meanwhile add nothing; with no link in the
    // field they never add anything.
    void lateAnswerAfterChange_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("title"); // the replacement's; empty when it is no link
        QTest::addColumn<bool>("byReturn");
        for (bool byReturn : {false, true}) {
            const char *how = byReturn ? "Return" : "OK";
            QTest::addRow("another link, %s", how)
                << QStringLiteral("https://youtu.be/kid-smiles-9") << QStringLiteral("Healthy Smiles for Kids") << byReturn;
            QTest::addRow("no link, %s", how) << QStringLiteral("no link at all") << QString() << byReturn;
        }
    }

    void lateAnswerAfterChange()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, title);
        QFETCH(bool, byReturn);
        // The first link's answer comes while the replacement's lookup still
        // waits out its half second; the replacement's own answer is held
        // back, so that OK is tried while it is out.
        mService.scriptDelay("GET", oembedTarget("abc"), 250, 1);
        mService.scriptDelay("GET", oembedTarget("kid-smiles-9"), 1500, 1);
        QPointer<ChooseYouTubeWindow> p = openPicker();
        p->activateWindow();
        p->TextField1()->setFocus();
        auto pressOk = [&] {
            if (byReturn)
                QTest::keyClick(p->TextField1(), Qt::Key_Return);
            else
                QTest::mouseClick(p->PushButton2(), Qt::LeftButton);
        };
        paste(p, QStringLiteral("https://youtu.be/abc"));
        // The first lookup's request is out; the text changes in the same
        // turn, before its answer can be in.
        QVERIFY(sent(p));
        paste(p, replacement);
        QVERIFY(!p->PushButton2()->isEnabled());

        if (title.isEmpty()) {
            QVERIFY(settled(p));
            QCOMPARE(Seen::of(p), invalid());
        } else {
            // The replacement's request is out, its answer not yet in.
            QVERIFY(sent(p));
            QCOMPARE(Seen::of(p), waiting(ready()));
            QCOMPARE(p->YouTubeID, QStringLiteral("kid-smiles-9"));
        }
        pressOk();
        QVERIFY(p && p->isVisible());
        QCOMPARE(list()->ListCount(), 0);
        QVERIFY(p->YouTubeTitle.isEmpty());
        if (title.isEmpty()) {
            // Past the time the first answer was held back: still nothing.
            QTest::qWait(600);
            QCOMPARE(Seen::of(p), invalid());
            pressOk();
            QVERIFY(p && p->isVisible());
            QCOMPARE(list()->ListCount(), 0);
            QVERIFY(mDialogs->messages.isEmpty());
            return;
        }
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(title));
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).last().path, oembedTarget("kid-smiles-9"));
        pressOk();
        QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
        QCOMPARE(list()->ListCount(), 1);
        const QStringList row{"2", "kid-smiles-9", "", title, "100"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(list()->Cell(0, c), row[c]);
        QCOMPARE(list()->ListIndex(), 0);
        QVERIFY(mDialogs->messages.isEmpty());
    }

    // A pasted megabyte: the field keeps its first 2,048 characters, and a
    // link at their start is looked up as usual.
    void hugePasteIsBounded()
    {
        QPointer<ChooseYouTubeWindow> p = openPicker();
        p->activateWindow();
        p->TextField1()->setFocus();
        const QString huge = QStringLiteral("https://youtu.be/abc?t=") + QString(1 << 20, QLatin1Char('x'));
        QGuiApplication::clipboard()->setText(huge);
        QTest::keySequence(p->TextField1(), QKeySequence::Paste);
        QCOMPARE(p->TextField1()->text().size(), qsizetype(ChooseYouTubeWindow::kMaxTextLength));
        QCOMPARE(p->TextField1()->text(), huge.left(ChooseYouTubeWindow::kMaxTextLength));
        QVERIFY(settled(p));
        QCOMPARE(Seen::of(p), verified(QStringLiteral("A Visit to the Dentist")));
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).last().path, oembedTarget("abc"));
    }

    // The add button pressed again while the picker is open shows the same
    // picker, and its OK still adds one row.
    void secondPressAddsOneRow()
    {
        ChooseYouTubeWindow *p = openPicker();
        QCOMPARE(openPicker(), p);
        QPointer<ChooseYouTubeWindow> open(p);
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QVERIFY(settled(p));
        QTest::mouseClick(p->PushButton2(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !open; }, kBound));
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->ListIndex(), 0);
        QCOMPARE(mDialogs->windows, QStringList{QStringLiteral("YouTube Video Selector")});
    }

    // The title request reports each outcome by a signal of its own, with no
    // window about.
    void requestOutcomes_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection is closed unanswered
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("argument"); // "*": any non-empty text
        QTest::newRow("title") << 200 << QByteArray(R"({"title":"Tea\nTime"})") << "titleReceived" << "Tea Time";
        QTest::newRow("unknown video") << 404 << QByteArray("Not Found") << "videoUnknown" << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html/>") << "answerNotJson" << QString();
        QTest::newRow("no answer") << 0 << QByteArray() << "failed" << "*";
    }

    void requestOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, signal);
        QFETCH(QString, argument);
        if (status == 0)
            mService.scriptClose("GET", QStringLiteral("/oembed"));
        else
            mService.script("GET", QStringLiteral("/oembed"), status, body);
        QObject owner;
        auto *request = new GetVideoTitle(&owner);
        QSignalSpy title(request, &GetVideoTitle::titleReceived);
        QSignalSpy unknown(request, &GetVideoTitle::videoUnknown);
        QSignalSpy notJson(request, &GetVideoTitle::answerNotJson);
        QSignalSpy failed(request, &GetVideoTitle::failed);
        const QList<QPair<QString, QSignalSpy *>> spies{
            {"titleReceived", &title}, {"videoUnknown", &unknown}, {"answerNotJson", &notJson}, {"failed", &failed}};
        request->send(QStringLiteral("abc"));
        QVERIFY(QTest::qWaitFor([&] { return !request->isOutstanding(); }, kBound));
        for (const auto &[name, spy] : spies) {
            QCOMPARE(spy->count(), name == signal ? 1 : 0);
            if (name != signal || spy->first().isEmpty())
                continue;
            const QString got = spy->first().first().toString();
            if (argument == QLatin1String("*"))
                QVERIFY(!got.isEmpty());
            else
                QCOMPARE(got, argument);
        }
    }

    // A request let go of is aborted and disconnected: nothing it would
    // report reaches anyone.
    void letGoReportsNothing()
    {
        mService.scriptDelay("GET", oembedTarget("abc"), 800, 1);
        QObject owner;
        auto *request = new GetVideoTitle(&owner);
        int heard = 0;
        connect(request, &GetVideoTitle::titleReceived, &owner, [&] { ++heard; });
        connect(request, &GetVideoTitle::videoUnknown, &owner, [&] { ++heard; });
        connect(request, &GetVideoTitle::answerNotJson, &owner, [&] { ++heard; });
        connect(request, &GetVideoTitle::failed, &owner, [&] { ++heard; });
        request->send(QStringLiteral("abc"));
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/oembed")).size() == 1; }, kBound));
        QPointer<GetVideoTitle> gone(request);
        request->letGo();
        QVERIFY(!request->isOutstanding());
        QVERIFY(!anyoneListens(request));
        QVERIFY(QTest::qWaitFor([&] { return !gone; }, kBound));
        // Past the time the answer was held back.
        QTest::qWait(1200);
        QCOMPARE(heard, 0);
    }

    // Cancel and the close box add nothing, also while a request is
    // outstanding (its answer never comes); the next opening starts at Ready.
    void closingAddsNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }

    void closingAddsNothing()
    {
        QFETCH(bool, closeBox);
        list()->AddRow({"2", "old", "", "Old", "100"});
        list()->setListIndex(0);
        mService.scriptDelay("GET", QStringLiteral("/oembed"), 2000);
        QPointer<ChooseYouTubeWindow> p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QVERIFY(sent(p));
        if (closeBox)
            p->windowHandle()->close();
        else
            QTest::mouseClick(p->PushButton1(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
        QTest::qWait(3000);
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->ListIndex(), 0);
        QVERIFY(mDialogs->messages.isEmpty());

        ChooseYouTubeWindow *next = openPicker();
        QCOMPARE(Seen::of(next), ready());
        QVERIFY(next->YouTubeID.isEmpty() && next->YouTubeTitle.isEmpty() && !next->MyGetVideoTitle());
        QVERIFY(next->TextField1()->text().isEmpty());
    }

    // OK is the default button: Return in the field presses it once it is
    // enabled, and does nothing before.
    void returnPressesOk()
    {
        QPointer<ChooseYouTubeWindow> p = openPicker();
        p->activateWindow();
        p->TextField1()->setFocus();
        paste(p, QStringLiteral("https://youtu.be/abc"));
        QTest::keyClick(p->TextField1(), Qt::Key_Return);
        QVERIFY(p && p->isVisible());
        QVERIFY(settled(p));
        QCOMPARE(list()->ListCount(), 0);
        QTest::keyClick(p->TextField1(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !p; }, kBound));
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->Cell(0, 1), QStringLiteral("abc"));
    }

    // Escape is no Cancel: the picker stays.
    void escapeDoesNotClose()
    {
        ChooseYouTubeWindow *p = openPicker();
        QTest::keyClick(p, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(p->isVisible());
    }

    // What the service received: the exact address for an ordinary id, one
    // Accept header, no authorisation; an id with characters of its own
    // stays inside the url parameter.
    void requestAsReceived_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("ordinary") << "Xy_12-ab3Cd" << QByteArray("Xy_12-ab3Cd");
        QTest::newRow("& and space") << "a&b c" << QByteArray("a%26b%20c");
        QTest::newRow("= / # ? + %") << "k=v/w#x?y+z%" << QByteArray("k%3Dv%2Fw%23x%3Fy%2Bz%25");
        QTest::newRow("not ASCII") << QString::fromUtf8("é") << QByteArray("%C3%A9");
    }

    void requestAsReceived()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, encoded);
        QObject owner;
        auto *request = new GetVideoTitle(&owner);
        request->send(id);
        QVERIFY(QTest::qWaitFor([&] { return !request->isOutstanding(); }, kBound));
        const QList<StandinRequest> got = mService.requests(QStringLiteral("/oembed"));
        QCOMPARE(got.size(), 1);
        const StandinRequest &r = got[0];
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, oembedTarget(encoded));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QVERIFY(r.header("Authorization").isEmpty());
        QVERIFY(r.body.isEmpty());
        const QUrlQuery query(QUrl(r.path).query());
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded),
                 kDomain + QStringLiteral("/watch?v=") + id);
        QCOMPARE(query.queryItemValue(QStringLiteral("format")), QStringLiteral("json"));
        QCOMPARE(GetVideoTitle::oembedUrl(id).scheme(), QStringLiteral("https"));
    }

    // Through the picker: an id with a space, "=" and "/".
    void pickerSendsTheIdEncoded()
    {
        ChooseYouTubeWindow *p = openPicker();
        paste(p, QStringLiteral("https://youtu.be/a b=c/d?t=1"));
        QVERIFY(settled(p));
        QCOMPARE(p->YouTubeID, QStringLiteral("a b=c/d"));
        QCOMPARE(Seen::of(p), invalid());
        QCOMPARE(mService.requests(QStringLiteral("/oembed")).last().path, oembedTarget("a%20b%3Dc%2Fd"));
    }
};

KTV_TEST_MAIN(TestYouTubePicker, QApplication, Suite::OwnFolders)

#include "tst_youtubepicker.moc"
