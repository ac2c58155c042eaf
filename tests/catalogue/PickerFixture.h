#pragma once

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "MemorySecretStore.h"
#include "RecordingDialogs.h"
#include "StandinService.h"

class MainWindow;
class SegmentList;

// What the picker suites share: the stand-in service over real HTTPS, a
// signed-in account (its access token in the preferences), secrets in
// memory, dialogs answered and recorded, the real main window with the
// pickers wired to its add buttons.
class PickerFixture
{
public:
    // A bound for a loaded machine, not an expectation.
    static constexpr int kBound = 20000;

    // Once per suite; false with the reason in lastError().
    bool setUp();
    // Before each test: no picker open, no scripts, an empty log and list,
    // no messages.
    void reset();
    void tearDown();

    StandinService service;
    MemorySecretStore secrets;
    RecordingDialogs *dialogs = nullptr;
    QString accessToken;
    QString lastError;

    // The shared main window, on the screen.
    MainWindow *main();
    SegmentList *list();
    // The rows of the playlist, each row's five cells joined by '|'.
    QStringList rows();

    // The requests the service received for that path (query ignored).
    QList<StandinRequest> requests(const QString &path) { return service.requests(path); }
    // The request is a catalogue request of the signed-in account: GET, no
    // body, "Accept" application/json, then "Authorization" with the
    // bearer token (in this order among the client's own headers).
    bool isCatalogueRequest(const StandinRequest &request) const;
    // Waits until the service logged n requests of that path.
    bool waitForRequests(const QString &path, int n);

    // Waits until the window has gone (closed and deleted).
    static bool waitGone(const QPointer<QWidget> &window);
    // Renders the window to build/shots/<name>.png.
    static void shoot(QWidget *window, const QString &name);
    // The names of the window's controls that Tab reaches, in Tab's order.
    static QStringList tabOrder(QWidget *window);
    // A JSON array of {"name","slug"} objects, compact.
    static QByteArray videos(const QList<QPair<QString, QString>> &nameSlug);
};
