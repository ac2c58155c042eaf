#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class HttpRequest;

// One title request to the outside video service's oEmbed endpoint, and the
// handling of its answer in the YouTube picker. One instance serves exactly
// one request. Its answer acts only while it is the picker's latest request
// and the picker is open; the picker lets go of an earlier one with
// letGo(), which aborts it if it is still outstanding.
class GetVideoTitle : public QObject
{
    Q_OBJECT
public:
    explicit GetVideoTitle(QObject *parent = nullptr);

    // "https://<video host>/oembed?url=<video domain>/watch%3Fv%3D<id>&format=json".
    // The id is percent-encoded (letters, digits, "-" and "_" stay as they
    // are), so whatever it holds stays inside the one query value.
    static QUrl oembedUrl(const QString &id);

    // Sends the request for that id: GET, "Accept: application/json" and no
    // other header, 60 seconds, the certificate validated.
    void send(const QString &id);
    bool isOutstanding() const { return !mRequest.isNull(); }
    // Aborts the request if it is still outstanding; the object goes later.
    void letGo();

    // The answer arrived: the request's URL, the HTTP status and the body.
    void ContentReceived(const QUrl &url, int status, const QByteArray &body);
    // The request failed: no connection, a certificate that does not
    // validate, a transfer cut off or no answer within the time-out.
    void Error(const QString &reason);

private:
    // The request ended; it deletes itself once it has delivered.
    void ended();

    QPointer<HttpRequest> mRequest;
};
