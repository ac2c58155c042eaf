#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QSslConfiguration;

// One HTTP request with its answer. The request is a child of its owner:
// when the owner goes away the request is aborted and nothing is delivered.
// Certificate validation is always on; KESTROVATV_EXTRA_CA_FILE may name a PEM
// file of extra trust anchors, added to the system's. Redirects are followed
// only to the same scheme, host and port; one that leads elsewhere fails the
// request. An answer is delivered only when it arrived whole: a transfer
// that broke off fails, whatever part of the body had come. An answer whose
// body is larger than kMaxAnswerBytes fails as soon as it is seen to be:
// the rest is not read.
class HttpRequest : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // The largest body taken from any answer. The largest the program asks
    // for are the catalogue lists: an item is a name, a slug and an id (and
    // perhaps a few more members), so a list of several thousand videos is
    // around a megabyte at most, and the
    // sign-in, storage token, title and version answers are a few hundred
    // bytes. 8 MB leaves that room many times over and still keeps a hostile
    // or broken answer from filling the memory and the playlist.
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

    static HttpRequest *send(QObject *owner, const QByteArray &method, const QUrl &url,
                             const Headers &headers = {}, const QByteArray &body = {},
                             int timeoutMs = 60000);

    ~HttpRequest() override;

signals:
    // A whole answer arrived (any status): the status and the body.
    void answered(int status, const QByteArray &body);
    // No whole answer: network error, TLS failure, a transfer cut off, a
    // redirect to another server, an answer over kMaxAnswerBytes, or the
    // time-out.
    void failed(const QString &reason);

private:
    explicit HttpRequest(QObject *owner);
    void finish();
    // Ends the request as too large once the answer is seen to pass the bound.
    void checkSize(qint64 bytes);

    QPointer<QNetworkReply> mReply;
    bool mTimedOut = false;
    bool mTooLarge = false;
};

namespace Http {
// The one network access manager of the program, with the TLS configuration below.
QNetworkAccessManager *manager();
// The default TLS configuration plus the extra trust anchors, if any.
QSslConfiguration tlsConfiguration();
// Re-reads KESTROVATV_EXTRA_CA_FILE (tests).
void resetForTests();
} // namespace Http
