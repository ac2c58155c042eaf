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
// that broke off fails, whatever part of the body had come.
class HttpRequest : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static HttpRequest *send(QObject *owner, const QByteArray &method, const QUrl &url,
                             const Headers &headers = {}, const QByteArray &body = {},
                             int timeoutMs = 60000);

    // The same request, waited for in a local event loop of at most timeoutMs.
    // Returns true with the status and body of an answer, false on an error.
    struct Result {
        bool answered = false;
        int status = 0;
        QByteArray body;
        QString error;
    };
    static Result sendAndWait(const QByteArray &method, const QUrl &url, const Headers &headers = {},
                              const QByteArray &body = {}, int timeoutMs = 10000);

    ~HttpRequest() override;

signals:
    // A whole answer arrived (any status): the status and the body.
    void answered(int status, const QByteArray &body);
    // No whole answer: network error, TLS failure, a transfer cut off, a
    // redirect to another server, or the time-out.
    void failed(const QString &reason);

private:
    explicit HttpRequest(QObject *owner);
    void finish();

    QPointer<QNetworkReply> mReply;
    bool mTimedOut = false;
};

namespace Http {
// The one network access manager of the program, with the TLS configuration below.
QNetworkAccessManager *manager();
// The default TLS configuration plus the extra trust anchors, if any.
QSslConfiguration tlsConfiguration();
// Re-reads KESTROVATV_EXTRA_CA_FILE (tests).
void resetForTests();
} // namespace Http
