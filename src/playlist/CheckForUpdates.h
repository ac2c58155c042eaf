#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

// One check of the newest version with the service: GET /api/ztvversion on
// the service host, no headers, a time-out of 60 seconds. No one holds the
// check but its parent: it lives until its answer or its failure has come,
// then goes, and with its parent it goes at once. Failures are silent; an
// answer that names a newer build is reported by newUpdateAvailable. The
// check touches no window.
class CheckForUpdates : public QObject
{
    Q_OBJECT
public:
    explicit CheckForUpdates(QObject *parent = nullptr);

    void send();

    // The answer (any status). Only a whole, well-formed answer of status 200
    // whose "build" is above the program's own and whose "url" is an https
    // address is reported.
    void Event_ContentReceived(const QUrl &url, qint64 status, const QByteArray &body);

signals:
    // A newer build is offered: its version ("2.1.0 build 262") and the
    // page it is downloaded from, as the answer wrote it.
    void newUpdateAvailable(const QString &version, const QString &page);

private:
    QUrl mUrl;
};
