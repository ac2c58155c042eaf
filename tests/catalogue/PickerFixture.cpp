/*
 * Test fixture that stands up the picker environment for a whole suite and returns it to a known
 * state between tests. setUp starts the service, routes traffic in-process, installs the in-memory
 * secret store, loads preferences with an issued access token, and installs the recording dialogs
 * and pickers. reset closes every visible window except the main window, clears the service
 * scripts and log, replaces the recorded dialogs and empties the playlist. tearDown undoes setUp.
 * The other helpers read the playlist, poll the service log, walk focus chains, build JSON
 * payloads and check request headers.
 */
#include "PickerFixture.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "account/UserAuthenticator.h"
#include "base/ModernPreferences.h"
#include "catalogue/Pickers.h"
#include "platform/SecretStore.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

bool PickerFixture::setUp()
{
    if (!service.start()) {
        lastError = service.lastError();
        return false;
    }
    service.applyInProcess();
    SecretStore::setInstance(&secrets);
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Preferences()->Load();
    // Only the first token of the issued pair is kept; isCatalogueRequest compares the
    // Authorization header against it.
    accessToken = service.issueTokens().first;
    ModernPreferences::Preferences()->Set(QStringLiteral("access_token"), accessToken);
    dialogs = new RecordingDialogs;
    Pickers::install();
    QDir().mkpath(QStringLiteral(KTV_BINARY_DIR "/shots"));
    return true;
}

void PickerFixture::reset()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != existing<MainWindow>() && w->isVisible())
            w->close();
    }
    // Windows closed above that delete themselves on close are destroyed here, before the next
    // test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    service.resetScripts();
    service.clearLog();
    *dialogs = RecordingDialogs();
    Dialogs::setInstance(dialogs);
    main()->SegmentsList()->RemoveAllRows();
}

void PickerFixture::tearDown()
{
    delete existing<MainWindow>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete dialogs;
    dialogs = nullptr;
    ModernPreferences::Reset();
    service.stop();
}

MainWindow *PickerFixture::main()
{
    MainWindow *w = shared<MainWindow>();
    // A timeout only warns, and the window is returned either way.
    if (!QTest::qWaitForWindowExposed(w, kBound))
        qWarning("main window not exposed");
    return w;
}

SegmentList *PickerFixture::list() { return main()->SegmentsList(); }

QStringList PickerFixture::rows()
{
    QStringList out;
    SegmentList *l = list();
    for (int r = 0; r < l->ListCount(); ++r) {
        QStringList cells;
        // Always five cells, so a row reads like "a|b|c|d|e", even when the list has other
        // columns.
        for (int c = 0; c < 5; ++c)
            cells << l->Cell(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

bool PickerFixture::waitForRequests(const QString &path, int n)
{
    // Polls until at least n requests are logged. Returns false if kBound milliseconds pass first.
    return QTest::qWaitFor([&] { return service.requests(path).size() >= n; }, kBound);
}

bool PickerFixture::waitGone(const QPointer<QWidget> &window)
{
    return QTest::qWaitFor([&] { return window.isNull(); }, kBound);
}

void PickerFixture::shoot(QWidget *window, const QString &name)
{
    window->grab().save(QStringLiteral(KTV_BINARY_DIR "/shots/") + name + QStringLiteral(".png"));
}

QByteArray PickerFixture::videos(const QList<QPair<QString, QString>> &nameSlug)
{
    QJsonArray array;
    // Each id is the array size before the append plus one, so ids run 1, 2, 3… in input order.
    for (const auto &[name, slug] : nameSlug)
        array.append(QJsonObject{{QStringLiteral("id"), int(array.size()) + 1},
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("slug"), slug}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QStringList PickerFixture::tabOrder(QWidget *window)
{
    QStringList names;
    QWidget *w = window->nextInFocusChain();
    // Stops on returning to the window or on a null. Keeps only named, Tab-focusable widgets of
    // this window, each name once.
    while (w && w != window) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && w->window() == window &&
            !names.contains(w->objectName()))
            names << w->objectName();
        w = w->nextInFocusChain();
    }
    return names;
}

bool PickerFixture::isCatalogueRequest(const StandinRequest &request) const
{
    // Names are collected in arrival order and matched case-insensitively. The exact list
    // comparison then requires both headers, each once, in that exact case, with Accept first.
    QList<QByteArray> ours;
    for (const QByteArray &name : request.headerNames()) {
        if (name.compare("Accept", Qt::CaseInsensitive) == 0 || name.compare("Authorization", Qt::CaseInsensitive) == 0)
            ours << name;
    }
    return request.method == "GET" && request.body.isEmpty() &&
           ours == QList<QByteArray>{"Accept", "Authorization"} && request.header("Accept") == "application/json" &&
           request.header("Authorization") == "Bearer " + accessToken.toUtf8();
}
