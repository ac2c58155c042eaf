#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class HttpRequest;

// One title request to the outside video service's oEmbed endpoint. One
// instance serves exactly one request; it reads the answer and reports the
// outcome by one of its signals, and touches no window. Whoever lets go of
// it with letGo() hears nothing more from it: the request is aborted if it
// is still outstanding and every connection to its signals is cut.
class GetVideoTitle : public QObject
{
    Q_OBJECT
public:
    explicit GetVideoTitle(QObject *parent = nullptr);

    // "https://<video host>/oembed?url=<video domain>/watch%3Fv%3D<id>&format=json".
    // The id is percent-encoded (letters, digits, "-" and "_" stay as they
    // are), so whatever it holds stays inside the one query value.
    static QUrl oembedUrl(const QString &id);

    // The text as a row's title: cut at the title's bound, on one line (every
    // control character, line breaks and tabs included, and the line and
    // paragraph separators become a space each).
    static QString oneLine(const QString &text);

    // Sends the request for that id: GET, "Accept: application/json" and no
    // other header, 60 seconds, the certificate validated.
    void send(const QString &id);
    bool isOutstanding() const { return !mRequest.isNull(); }
    // Aborts the request if it is still outstanding and disconnects every
    // receiver; the object goes later.
    void letGo();

    // The answer arrived: the request's URL, the HTTP status and the body.
    void ContentReceived(const QUrl &url, int status, const QByteArray &body);
    // The request failed: no connection, a certificate that does not
    // validate, a transfer cut off or no answer within the time-out.
    void Error(const QString &reason);

signals:
    // Status 200 and a JSON object whose "title" is text: that title, on one
    // line (oneLine).
    void titleReceived(const QString &title);
    // Any status other than 200: the service does not know the video.
    void videoUnknown();
    // Status 200, but the body is no JSON object with a text "title".
    void answerNotJson();
    // The request got no answer, for that reason.
    void failed(const QString &reason);

private:
    // The request ended; it deletes itself once it has delivered.
    void ended();

    QPointer<HttpRequest> mRequest;
};
