// The marketing picker against the stand-in service: categories, the video
// lists, the preview over the box and OK, driven through the main window.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "SuiteMain.h"
#include "PickerFixture.h"
#include "base/ProgressWheel.h"
#include "account/UserAuthenticator.h"
#include "base/FileTypes.h"
#include "base/Images.h"
#include "catalogue/ChooseMarketingWindow.h"
#include "platform/ModeTimer.h"
#include "platform/Shared.h"
#include "playlist/AddPlaylistItemButton.h"
#include "base/Canvas.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

namespace {
const QString kCategoriesFailed = QStringLiteral(
    "Could not get list of marketing categories from Kestrova server. Please check your Internet connection and try "
    "again.");
// Expected when a video list fails. It differs from the category text, so failures() can tell
// which of the two requests the picker blamed.
const QString kVideosFailed = QStringLiteral(
    "Could not get list of videos for this category from Kestrova server. Please check your Internet connection and "
    "try again.");
// The list behind the "Added Recently" entry. It is asked for on every opening, and also for tags
// that give no positive number, such as "spring" or 0 in categoryPaths_data.
const QString kLatest = QStringLiteral("/api/list-marketing/latest");

// Compact JSON array body for a scripted category answer.
QByteArray categories(const QJsonArray &items) { return QJsonDocument(items).toJson(QJsonDocument::Compact); }
// The id is a QJsonValue so rows can give numbers, texts or wrong types such as true.
QJsonObject category(const QJsonValue &id, const QString &name)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// All combo texts in order, including the "Added Recently" entry at index 0.
QStringList popupTexts(ChooseMarketingWindow *w)
{
    QStringList out;
    for (int i = 0; i < w->PopupMenu1()->count(); ++i)
        out << w->PopupMenu1()->itemText(i);
    return out;
}

// Each row as its hidden column 0 and its visible column 1 joined by '|', e.g.
// "whitening-offer-purple|Spring Whitening Offer".
QStringList videoRows(ChooseMarketingWindow *w)
{
    QStringList out;
    for (int r = 0; r < w->Listbox1()->rowCount(); ++r)
        out << w->Listbox1()->item(r, 0)->text() + QLatin1Char('|') + w->Listbox1()->item(r, 1)->text();
    return out;
}

// The box's colour where the play picture does not lie.
QRgb boxColour(ChooseMarketingWindow *w) { return w->PreviewBox()->grab().toImage().pixel(5, 5) & 0xffffff; }
} // namespace

// Drives the picker in-process through the fixture's main window, with the service running for the
// whole case and reset between tests.
class TestMarketing : public QObject
{
    Q_OBJECT

    PickerFixture f;

    // Presses the marketing add button and looks the picker up before the release, because the
    // picker appears on the press. Returns null when no picker came up.
    ChooseMarketingWindow *open()
    {
        AddPlaylistItemButton *button = f.main()->AddMarketingButton();
        // The picker opens on the press, not on the release.
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        ChooseMarketingWindow *picker = existing<ChooseMarketingWindow>();
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        return picker;
    }

    // Ready: a video list in, the wheel hidden.
    static bool waitReady(ChooseMarketingWindow *w)
    {
        // Guarded because a failing request makes the picker close itself during the wait. In that
        // case the lambda returns true to end the wait early, and the trailing check on p turns
        // the result into false.
        QPointer<ChooseMarketingWindow> p(w);
        return QTest::qWaitFor([&] { return !p || (p->PushButton2()->isEnabled() && !p->ProgressWheel1()->isVisible()); },
                               PickerFixture::kBound) &&
               p;
    }

    // Null when the picker did not appear or closed before its first list came in.
    ChooseMarketingWindow *openReady()
    {
        ChooseMarketingWindow *w = open();
        if (!w || !waitReady(w))
            return nullptr;
        return w;
    }

    // A press at 30,30 inside the preview box, away from the play picture's 64 x 64 square, which
    // starts a preview.
    static void pressBox(ChooseMarketingWindow *w) { QTest::mousePress(w->PreviewBox(), Qt::LeftButton, {}, QPoint(30, 30)); }

private slots:
    // The service and main window are set up once; failure stops the whole case with the fixture's
    // reason.
    void initTestCase() { QVERIFY2(f.setUp(), qPrintable(f.lastError)); }
    void init() { f.reset(); }
    void cleanupTestCase() { f.tearDown(); }

    void controlsAndFirstList()
    {
        // Holding the category answer back 1500 ms keeps the picker in its loading state for the
        // checks that follow.
        f.service.scriptDelay("GET", QStringLiteral("/api/list-marketing"), 1500, 1);
        ChooseMarketingWindow *w = open();
        QVERIFY(w);
        // Waiting for categories: seen before the event loop runs again, so
        // before any answer can be in.
        QVERIFY(w->ProgressWheel1()->isVisible());
        QVERIFY(!w->PopupMenu1()->isEnabled());
        QVERIFY(!w->Listbox1()->isEnabled());
        QVERIFY(!w->PushButton2()->isEnabled());
        QVERIFY(w->PushButton1()->isEnabled());
        QVERIFY(!w->PlayButtonImage()->isVisible());
        QCOMPARE(boxColour(w), QRgb(0x111111));
        QVERIFY(w->ZEKUPlayer.isNull());
        PickerFixture::shoot(w, QStringLiteral("marketing_loading"));

        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Marketing Video Selector"));
        QCOMPARE(w->size(), QSize(800, 386));
        QCOMPARE(w->minimumSize(), QSize(800, 386));
        QCOMPARE(w->parentWidget(), static_cast<QWidget *>(f.main()));
        QCOMPARE(w->windowModality(), Qt::WindowModal);
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Geometries in the picker's own coordinates. The 16 x 16 wheel sits just left of the
        // "Preview:" label.
        const QList<QPair<QWidget *, QRect>> places{
            {w->PushButton1(), QRect(36, 330, 80, 20)}, {w->PushButton2(), QRect(684, 330, 80, 20)},
            {w->PopupMenu1(), QRect(36, 68, 270, 20)},  {w->Label1(), QRect(36, 36, 113, 20)},
            {w->ProgressWheel1(), QRect(290, 40, 16, 16)}, {w->Label2(), QRect(318, 36, 209, 20)},
            {w->Listbox1(), QRect(36, 100, 270, 218)},  {w->PreviewBox(), QRect(318, 68, 446, 250)}};
        for (const auto &[control, rect] : places)
            QCOMPARE(control->geometry(), rect);
        // The play picture inside the box, centred on it.
        QCOMPARE(w->PlayButtonImage()->parentWidget(), static_cast<QWidget *>(w->PreviewBox()));
        // Centred in the 446 x 250 box at 318,68: x = 318 + 223 - 32 = 509, y = 68 + 125 - 32 =
        // 161.
        QCOMPARE(w->PlayButtonImage()->geometry().translated(w->PreviewBox()->pos()), QRect(509, 161, 64, 64));
        QCOMPARE(w->PlayButtonImage()->backdrop().cacheKey(), Images::PlayButton().cacheKey());
        QCOMPARE(w->PushButton1()->text(), QStringLiteral("Cancel"));
        QCOMPARE(w->PushButton2()->text(), QStringLiteral("OK"));
        QCOMPARE(w->Label1()->text(), QStringLiteral("Category:"));
        QCOMPARE(w->Label2()->text(), QStringLiteral("Preview:"));
        QVERIFY(w->PushButton2()->isDefault());
        QVERIFY(!w->PushButton1()->isDefault());
        // Tab order by object name: the two buttons come before the combo and the list.
        QCOMPARE(PickerFixture::tabOrder(w), (QStringList{"PushButton1", "PushButton2", "PopupMenu1", "Listbox1"}));
        // Column 0 holds the slug, hidden from the user but read back by videoRows and OK.
        QVERIFY(w->Listbox1()->isColumnHidden(0));
        QCOMPARE(w->Listbox1()->selectionMode(), QAbstractItemView::SingleSelection);

        // The stand-in's categories; "Added Recently" first, its videos listed.
        QVERIFY(waitReady(w));
        // The "&" in a category name is doubled, so the combo shows a literal ampersand instead of
        // a mnemonic.
        QCOMPARE(popupTexts(w), (QStringList{"Added Recently", "Whitening && Veneers", "Implants", "Orthodontics"}));
        QCOMPARE(w->PopupMenu1()->currentIndex(), 0);
        // Added Recently carries the text tag "0", which leads to kLatest.
        QCOMPARE(w->PopupMenu1()->itemData(0), QVariant(QStringLiteral("0")));
        QCOMPARE(videoRows(w), (QStringList{"whitening-offer-purple|Spring Whitening Offer", "new-patient-pink|New Patient Special"}));
        // The first video is selected as soon as a list arrives.
        QCOMPARE(w->ListIndex(), 0);
        QVERIFY(w->PopupMenu1()->isEnabled());
        QVERIFY(w->Listbox1()->isEnabled());
        QVERIFY(w->PlayButtonImage()->isVisible());
        QCOMPARE(boxColour(w), QRgb(0x000000));
        QCOMPARE(f.requests(QStringLiteral("/api/list-marketing")).size(), 1);
        QCOMPARE(f.requests(kLatest).size(), 1);
        PickerFixture::shoot(w, QStringLiteral("marketing_ready"));
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    // Categories in the answer's order, names by the "amp;" rule, ids as
    // given (numbers and texts).
    void categoryRowsAndTags()
    {
        // Three categories: ampersands in the name, and the same name under the text id "7" and
        // the number 7. Both duplicates must appear.
        f.service.script("GET", QStringLiteral("/api/list-marketing"), 200,
                         categories({category(12, QStringLiteral("A &amp; B &amp; C")), category(QStringLiteral("7"), QStringLiteral("Same")),
                                     category(7, QStringLiteral("Same"))}));
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        // Only the first "&amp;" becomes "&&"; the second is shown as written.
        QCOMPARE(popupTexts(w), (QStringList{"Added Recently", "A && B &amp; C", "Same", "Same"}));
        // A number stays a number, a text stays text.
        QVERIFY(w->PopupMenu1()->itemData(1).typeId() != QMetaType::QString);
        QCOMPARE(w->PopupMenu1()->itemData(2).typeId(), QMetaType::QString);
        QCOMPARE(w->PopupMenu1()->itemData(1).toString(), QStringLiteral("12"));
        QCOMPARE(w->PopupMenu1()->itemData(2), QVariant(QStringLiteral("7")));
        QCOMPARE(w->PopupMenu1()->itemData(3).toString(), QStringLiteral("7"));
        // Only one category request, and the first list is the recent one.
        QCOMPARE(f.requests(QStringLiteral("/api/list-marketing")).size(), 1);
        QCOMPARE(f.requests(kLatest).size(), 1);
    }

    // The tag chooses the path; a tag below 0 asks for nothing.
    void categoryPaths_data()
    {
        QTest::addColumn<QJsonValue>("id");
        // An empty path means the change must cause no request at all.
        QTest::addColumn<QString>("path"); // empty: no request
        QTest::newRow("number 12") << QJsonValue(12) << QStringLiteral("/api/list-marketing/12");
        QTest::newRow("text 12") << QJsonValue(QStringLiteral("12")) << QStringLiteral("/api/list-marketing/12");
        QTest::newRow("text without a number") << QJsonValue(QStringLiteral("spring")) << kLatest;
        QTest::newRow("zero") << QJsonValue(0) << kLatest;
        // A tag holding slashes, "?" and "#" must stay a single path segment: the slashes become
        // %2F, "?" becomes %3F and "#" becomes %23, so the request cannot reach another endpoint.
        QTest::newRow("a path in the tag")
            << QJsonValue(QStringLiteral("7/../../oauth/token?x=1#y"))
            << QStringLiteral("/api/list-marketing/7%2F..%2F..%2Foauth%2Ftoken%3Fx%3D1%23y");
        QTest::newRow("-3") << QJsonValue(-3) << QString();
    }
    void categoryPaths()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, path);
        f.service.script("GET", QStringLiteral("/api/list-marketing"), 200,
                         categories({category(id, QStringLiteral("Chosen"))}));
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        const QStringList before = videoRows(w);
        // Cleared so that only the request caused by the change below is counted.
        f.service.clearLog();
        // Index 1 is the only scripted category, because index 0 is Added Recently.
        w->PopupMenu1()->setCurrentIndex(1);
        if (path.isEmpty()) {
            // Nothing asked, nothing changed.
            QTest::qWait(500);
            QVERIFY(f.service.requests().isEmpty());
            QVERIFY(w->PopupMenu1()->isEnabled());
            QVERIFY(w->Listbox1()->isEnabled());
            QVERIFY(w->PushButton2()->isEnabled());
            QVERIFY(!w->ProgressWheel1()->isVisible());
            QCOMPARE(videoRows(w), before);
            QCOMPARE(w->ListIndex(), 0);
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return !f.service.requests().isEmpty(); }, PickerFixture::kBound));
        const QList<StandinRequest> log = f.service.requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].path, path);
    }

    // A category change empties the list and turns the popup, the list and
    // OK off, the wheel on, until the answer; the running preview goes.
    void categoryChangeWhileShown()
    {
        // Holds back the list of the default fourth category, so the state in between can be
        // checked before its answer.
        f.service.scriptDelay("GET", QStringLiteral("/api/list-marketing/15"), 1500);
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        pressBox(w);
        // A QPointer, because the container may be deleted once closed. `!preview || isClosed()`
        // accepts both outcomes.
        QPointer<ZEKUContainer> preview = w->ZEKUPlayer;
        QVERIFY(preview);
        w->PopupMenu1()->setCurrentIndex(3);
        QCOMPARE(w->Listbox1()->rowCount(), 0);
        QVERIFY(!w->PopupMenu1()->isEnabled());
        QVERIFY(!w->Listbox1()->isEnabled());
        QVERIFY(!w->PushButton2()->isEnabled());
        QVERIFY(w->PushButton1()->isEnabled());
        QVERIFY(w->ProgressWheel1()->isVisible());
        QVERIFY(w->ZEKUPlayer.isNull());
        QVERIFY(!preview || preview->isClosed());
        QVERIFY(!w->PlayButtonImage()->isVisible());
        // With the list emptied and nothing selected, the box goes back to the no-video colour.
        QCOMPARE(boxColour(w), QRgb(0x111111));
        QVERIFY(waitReady(w));
        QCOMPARE(videoRows(w), (QStringList{"aligners-teal|Clear Aligners", "braces-grey|Braces for Adults"}));
        QCOMPARE(w->ListIndex(), 0);
        QVERIFY(w->PopupMenu1()->isEnabled());
        QVERIFY(w->Listbox1()->isEnabled());
    }

    // Failures of either request: one message, the picker closes, the
    // playlist stays.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString cats = QStringLiteral("/api/list-marketing");
        const QByteArray good = categories({category(1, QStringLiteral("A"))});
        // Any status but 200 fails, even 201 and 204 with a well-formed body.
        for (int status : {201, 204, 404, 500})
            QTest::addRow("categories %d", status) << cats << status << good << kCategoriesFailed;
        QTest::newRow("categories not JSON") << cats << 200 << QByteArray("<html/>") << kCategoriesFailed;
        QTest::newRow("categories an object") << cats << 200 << QByteArray("{}") << kCategoriesFailed;
        // Shape errors in a category: no id, an id of the wrong type, or a name that is not text.
        QTest::newRow("category without id") << cats << 200 << QByteArray("[{\"name\":\"A\"}]") << kCategoriesFailed;
        QTest::newRow("category id true") << cats << 200 << QByteArray("[{\"name\":\"A\",\"id\":true}]") << kCategoriesFailed;
        QTest::newRow("category name no text") << cats << 200 << QByteArray("[{\"name\":null,\"id\":1}]") << kCategoriesFailed;
        const QByteArray list = PickerFixture::videos({{QStringLiteral("A"), QStringLiteral("a")}});
        for (int status : {201, 204, 404, 500})
            QTest::addRow("videos %d", status) << kLatest << status << list << kVideosFailed;
        QTest::newRow("videos not JSON") << kLatest << 200 << QByteArray("nope") << kVideosFailed;
        // A video needs a text slug. A missing slug or a number fails the whole list.
        QTest::newRow("video without slug") << kLatest << 200 << QByteArray("[{\"name\":\"A\"}]") << kVideosFailed;
        QTest::newRow("video slug a number") << kLatest << 200 << QByteArray("[{\"name\":\"A\",\"slug\":5}]") << kVideosFailed;
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // A row already in the playlist shows that a failure leaves the list untouched.
        f.list()->AddRow({QStringLiteral("1"), QStringLiteral("kept"), QString(), QStringLiteral("Kept"), QStringLiteral("100")});
        f.service.script("GET", path, status, body);
        QPointer<QWidget> w(open());
        QVERIFY(PickerFixture::waitGone(w));
        QCOMPARE(f.dialogs->messages, QStringList{message});
        QCOMPARE(f.rows(), QStringList{QStringLiteral("1|kept||Kept|100")});
        QVERIFY(f.main()->isVisible());
        // A video failure comes after exactly one category request; a category failure means no
        // video list was asked for.
        if (path == kLatest)
            QCOMPARE(f.requests(QStringLiteral("/api/list-marketing")).size(), 1);
        else
            QVERIFY(f.requests(kLatest).isEmpty());
    }

    // No answer to either request: the client's reason, then closed.
    void networkErrors_data()
    {
        QTest::addColumn<bool>("videos");
        QTest::newRow("categories") << false;
        QTest::newRow("videos") << true;
    }
    void networkErrors()
    {
        QFETCH(bool, videos);
        const QString host = UserAuthenticator::zekuURL();
        ChooseMarketingWindow *w = nullptr;
        if (videos) {
            // Two categories, so index 2 picks "Four" and starts a fresh video request, sent while
            // the address is unreachable.
            f.service.script("GET", QStringLiteral("/api/list-marketing"), 200,
                             categories({category(QStringLiteral("-1"), QStringLiteral("Held")), category(4, QStringLiteral("Four"))}));
            w = openReady();
            QVERIFY(w);
            // A local port that is expected to refuse; the message must carry the network client's
            // refusal text.
            UserAuthenticator::setZekuURL(QStringLiteral("127.0.0.1:1"));
            w->PopupMenu1()->setCurrentIndex(2);
        } else {
            UserAuthenticator::setZekuURL(QStringLiteral("127.0.0.1:1"));
            w = open();
        }
        UserAuthenticator::setZekuURL(host);
        QPointer<QWidget> gone(w);
        QVERIFY(PickerFixture::waitGone(gone));
        QCOMPARE(f.dialogs->messages.size(), 1);
        QVERIFY2(f.dialogs->messages[0].contains(QLatin1String("refused"), Qt::CaseInsensitive),
                 qPrintable(f.dialogs->messages[0]));
    }

    // The preview: made over the box on a press, dropped on every
    // selection change and before the next press.
    void previewLife()
    {
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        // The count of live player containers before any preview. The wait at 689 expects it back,
        // meaning dropped previews were really deleted.
        const int live = PlayerContainer::liveCount();
        pressBox(w);
        QPointer<ZEKUContainer> first = w->ZEKUPlayer;
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), static_cast<QWidget *>(w));
        QCOMPARE(first->geometry(), QRect(318, 68, 446, 250));
        QVERIFY(first->IsPreview);
        QVERIFY(first->Marketing);
        QCOMPARE(first->VideoID, QStringLiteral("whitening-offer-purple"));
        QCOMPARE(first->Volume, qint64(100));
        // Previews poll their status repeatedly instead of once.
        QCOMPARE(first->StatusCheckTimer()->mode(), ModeTimer::Multiple);
        QVERIFY(first->isVisible());
        PickerFixture::shoot(w, QStringLiteral("marketing_preview"));

        // Another press: the older one closed first, a new one made.
        pressBox(w);
        QPointer<ZEKUContainer> second = w->ZEKUPlayer;
        // A new container each press; the older one must already be closed or deleted.
        QVERIFY(second && second != first);
        QVERIFY(!first || first->isClosed());

        // Another video selected: the preview goes, the box stays black with
        // the play picture.
        w->Listbox1()->selectRow(1);
        QCOMPARE(w->ListIndex(), 1);
        QVERIFY(w->ZEKUPlayer.isNull());
        QVERIFY(!second || second->isClosed());
        QVERIFY(w->PlayButtonImage()->isVisible());
        QCOMPARE(boxColour(w), QRgb(0x000000));
        QVERIFY(QTest::qWaitFor([&] { return PlayerContainer::liveCount() == live; }, PickerFixture::kBound));

        // The user cannot take the selection away.
        const QRect rowRect = w->Listbox1()->visualRect(w->Listbox1()->model()->index(1, 1));
        // A Ctrl-click on the selected row would normally deselect it in single selection; the
        // picker keeps index 1.
        QTest::mouseClick(w->Listbox1()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect.center());
        QCOMPARE(w->ListIndex(), 1);

        // The preview goes with the picker.
        pressBox(w);
        QPointer<ZEKUContainer> third = w->ZEKUPlayer;
        QVERIFY(third);
        QPointer<QWidget> gone(w);
        // Cancel closes the preview at once, checked before the window has finished going away.
        QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
        QVERIFY(!third || third->isClosed());
        QVERIFY(PickerFixture::waitGone(gone));
        QVERIFY(third.isNull());
        QVERIFY(f.rows().isEmpty());
    }

    // A press with no video selected only drops an older preview.
    void pressWithoutVideo()
    {
        f.service.script("GET", kLatest, 200, "[]");
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        QCOMPARE(w->Listbox1()->rowCount(), 0);
        QVERIFY(w->Listbox1()->isEnabled());
        QVERIFY(w->PopupMenu1()->isEnabled());
        QCOMPARE(w->ListIndex(), -1);
        QVERIFY(!w->PlayButtonImage()->isVisible());
        QCOMPARE(boxColour(w), QRgb(0x111111));
        pressBox(w);
        QVERIFY(w->ZEKUPlayer.isNull());
        // OK on the empty list closes without a row.
        QPointer<QWidget> gone(w);
        QTest::mouseClick(w->PushButton2(), Qt::LeftButton);
        QVERIFY(PickerFixture::waitGone(gone));
        QVERIFY(f.rows().isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    // A preview that ends acts on the picker's holder only: a main-window
    // preview plays on. An end that keeps the holder leaves a closed
    // container there, which the next selection change drops harmlessly.
    void previewEnds_data()
    {
        QTest::addColumn<bool>("clearHolder");
        QTest::newRow("stopped end") << true;
        QTest::newRow("end that keeps the holder") << false;
    }
    void previewEnds()
    {
        QFETCH(bool, clearHolder);
        MainWindow *main = f.main();
        // A preview held by the main window, built by hand the way the main window embeds one. It
        // must survive anything the picker's own preview does.
        auto *mainPreview = new ZEKUContainer;
        main->holdPreview(mainPreview);
        mainPreview->IsPreview = true;
        mainPreview->VideoID = QStringLiteral("brushing-basics-red");
        mainPreview->EmbedWithin(main->content(), 748, 54, 411, 226);
        mainPreview->StatusCheckTimer()->setMode(ModeTimer::Multiple);

        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        // Opening the picker touched no main-window preview.
        QCOMPARE(main->ZEKUPlayer.data(), mainPreview);
        pressBox(w);
        QPointer<ZEKUContainer> preview = w->ZEKUPlayer;
        QVERIFY(preview);
        // The container reports its end. The flag decides whether the picker's holder is cleared
        // or keeps the closed container.
        emit preview->segmentEnded(clearHolder);
        QVERIFY(!preview || preview->isClosed());
        QCOMPARE(w->ZEKUPlayer.isNull(), clearHolder);
        QCOMPARE(main->ZEKUPlayer.data(), mainPreview);
        QVERIFY(!mainPreview->isClosed());
        QCOMPARE(mainPreview->StatusCheckTimer()->mode(), ModeTimer::Multiple);
        // Stopping and closing what has closed already does no harm.
        w->Listbox1()->selectRow(1);
        QVERIFY(w->ZEKUPlayer.isNull());
        QVERIFY(!mainPreview->isClosed());
        QPointer<QWidget> gone(w);
        w->close();
        QVERIFY(PickerFixture::waitGone(gone));
        QVERIFY(!mainPreview->isClosed());
        // Closed and released by hand, because the main window outlives this test and the next one
        // must not find it.
        mainPreview->Close();
        main->ZEKUPlayer = nullptr;
    }

    // OK with the second video: exactly its row, appended and selected.
    void okWithSecondVideo()
    {
        // An existing row with volume 80, so the appended row's own values stand out.
        f.list()->AddRow({QStringLiteral("2"), QStringLiteral("abc"), QString(), QStringLiteral("A Visit"), QStringLiteral("80")});
        // With the first row selected, the move of the selection to the appended row at index 1
        // can be seen.
        f.list()->setListIndex(0);
        f.service.script("GET", kLatest, 200,
                         PickerFixture::videos({{QStringLiteral("First"), QStringLiteral("first-red")},
                                                {QStringLiteral("Smile &amp; Save &amp; More"), QStringLiteral("save-green")}}));
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        w->Listbox1()->selectRow(1);
        pressBox(w);
        QPointer<ZEKUContainer> preview = w->ZEKUPlayer;
        QPointer<QWidget> gone(w);
        QTest::mouseClick(w->PushButton2(), Qt::LeftButton);
        QVERIFY(PickerFixture::waitGone(gone));
        QVERIFY(preview.isNull());
        // The new row starts with "3", the volume is 100 and the name follows the first-&amp;
        // rule: "Smile &amp; Save &amp; More" becomes "Smile && Save &amp; More".
        QCOMPARE(f.rows(), (QStringList{"2|abc||A Visit|80", "3|save-green||Smile && Save &amp; More|100"}));
        QCOMPARE(f.list()->ListIndex(), 1);
        QCOMPARE(f.list()->SelCount(), 1);
    }

    // Headers on both requests, in order, with the account's token; every
    // opening asks for the categories again.
    void requestsAndReopening()
    {
        ChooseMarketingWindow *w = openReady();
        QVERIFY(w);
        // Index 1 in the default catalogue is the category with id 12.
        w->PopupMenu1()->setCurrentIndex(1);
        QVERIFY(f.waitForRequests(QStringLiteral("/api/list-marketing/12"), 1));
        QVERIFY(waitReady(w));
        QPointer<QWidget> gone(w);
        QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
        QVERIFY(PickerFixture::waitGone(gone));
        QVERIFY(openReady());
        QList<StandinRequest> log = f.service.requests();
        QStringList paths;
        for (const StandinRequest &r : log) {
            paths << r.path;
            QVERIFY2(f.isCatalogueRequest(r), qPrintable(r.path));
            QCOMPARE(r.method, QByteArray("GET"));
        }
        // Order: categories, latest list, the chosen list; then the reopened picker asks for
        // categories and the latest list again, with nothing cached.
        QCOMPARE(paths, (QStringList{"/api/list-marketing", kLatest, "/api/list-marketing/12", "/api/list-marketing", kLatest}));
    }

    // Cancel while a video list loads: the request aborted, its late
    // answer dropped.
    void cancelWhileVideosLoad()
    {
        // Held back well past any wait for the service's log on a loaded
        // machine, so the list is still loading when Cancel is pressed.
        f.service.script("GET", kLatest, 500, "late", 5000);
        // open rather than openReady, since the list is held back on purpose.
        ChooseMarketingWindow *w = open();
        QVERIFY(f.waitForRequests(kLatest, 1));
        // The picker's request in flight. It must be gone right after Cancel, before any event
        // loop runs.
        QPointer<HttpRequest> request(w->GetVideoList());
        QVERIFY(request);
        QPointer<QWidget> gone(w);
        QTest::mouseClick(w->PushButton1(), Qt::LeftButton);
        QVERIFY(request.isNull());
        QVERIFY(PickerFixture::waitGone(gone));
        // Longer than the 5000 ms hold, so the late 500 answer would have arrived. No message
        // shows that it was dropped.
        QTest::qWait(6000);
        QVERIFY(f.dialogs->messages.isEmpty());
    }
};

// Suite entry point with a QApplication. FileTypes::Initialize is passed to it as well.
KTV_TEST_MAIN(TestMarketing, QApplication, Suite::OwnFolders, FileTypes::Initialize)

#include "tst_marketing.moc"
