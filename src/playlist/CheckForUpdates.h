#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class MainWindow;

// One check of the newest version with the service: GET /api/ztvversion on
// the service host, no headers, a time-out of 60 seconds. The check is a
// child of the main window and no one else holds it: it lives until its
// answer or its failure has come, then goes, and with the window it goes at
// once. Failures are silent; an answer that names a newer build sets the
// download page and shows the window's update indicator.
class CheckForUpdates : public QObject
{
    Q_OBJECT
public:
    explicit CheckForUpdates(MainWindow *window);

    void send();

    // The answer (any status). Only a whole, well-formed answer of status 200
    // whose "build" is above the program's own and whose "url" is an https
    // address changes anything.
    void Event_ContentReceived(const QUrl &url, qint64 status, const QByteArray &body);

private:
    QPointer<MainWindow> mWindow;
    QUrl mUrl;
};
