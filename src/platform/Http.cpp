#include "Http.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include "SystemLog.h"

namespace {
bool gTlsReady = false;
QSslConfiguration &tls()
{
    static QSslConfiguration config;
    if (!gTlsReady) {
        gTlsReady = true;
        config = QSslConfiguration::defaultConfiguration();
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        QString extra = qEnvironmentVariable("KESTROVATV_EXTRA_CA_FILE");
        if (!extra.isEmpty()) {
            QList<QSslCertificate> added = QSslCertificate::fromPath(extra, QSsl::Pem);
            if (added.isEmpty()) {
                SystemLog::write(SystemLog::Level::Warning, QStringLiteral("No certificate could be read from %1").arg(extra));
            } else {
                // The default configuration loads the system's anchors on
                // demand and lists none; a list set here replaces that, so it
                // starts from the system's own.
                QList<QSslCertificate> all = QSslConfiguration::systemCaCertificates();
                all += added;
                config.setCaCertificates(all);
            }
        }
    }
    return config;
}
} // namespace

QSslConfiguration Http::tlsConfiguration() { return tls(); }

QNetworkAccessManager *Http::manager()
{
    static QNetworkAccessManager *nam = nullptr;
    if (!nam) {
        nam = new QNetworkAccessManager();
        // A redirect is followed only on the same scheme, host and port: the
        // service's secrets (bearer token, client secret, refresh token) never
        // go anywhere else. A redirect elsewhere ends the request as failed.
        nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return nam;
}

void Http::resetForTests()
{
    gTlsReady = false;
    // Pooled connections were made under the old trust anchors.
    manager()->clearConnectionCache();
    manager()->clearAccessCache();
}

HttpRequest::HttpRequest(QObject *owner) : QObject(owner) {}

HttpRequest::~HttpRequest()
{
    if (mReply) {
        mReply->disconnect(this);
        mReply->abort();
        mReply->deleteLater();
    }
}

HttpRequest *HttpRequest::send(QObject *owner, const QByteArray &method, const QUrl &url,
                               const Headers &headers, const QByteArray &body, int timeoutMs)
{
    auto *request = new HttpRequest(owner);
    QNetworkRequest req(url);
    req.setSslConfiguration(tls());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The manager has no cache, so nothing is ever served from one; asking for
    // AlwaysNetwork would only add Cache-Control and Pragma headers.
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);

    QNetworkReply *reply = nullptr;
    if (body.isEmpty() && method == "GET")
        reply = Http::manager()->get(req);
    else
        reply = Http::manager()->sendCustomRequest(req, method, body);
    request->mReply = reply;
    connect(reply, &QNetworkReply::finished, request, &HttpRequest::finish);
    // The size is watched while the answer comes: a declared length over the
    // bound ends the request before the body, and a body without one (or
    // longer than it said) ends it as soon as it passes the bound, so no more
    // than one piece past the bound is ever held.
    connect(reply, &QNetworkReply::metaDataChanged, request, [request] {
        if (request->mReply) {
            bool ok = false;
            const qint64 declared = request->mReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok)
                request->checkSize(declared);
        }
    });
    connect(reply, &QNetworkReply::readyRead, request, [request] {
        if (request->mReply)
            request->checkSize(request->mReply->bytesAvailable());
    });
    connect(reply, &QNetworkReply::downloadProgress, request, [request](qint64 received, qint64) {
        request->checkSize(received);
    });
    if (timeoutMs > 0) {
        // One bound for the whole request, so a time-out is reported as one.
        QTimer::singleShot(timeoutMs, request, [request] {
            if (request->mReply && request->mReply->isRunning()) {
                request->mTimedOut = true;
                request->mReply->abort();
            }
        });
    }
    return request;
}

namespace {
// The errors Qt derives from an answer's HTTP status (400 and up). It reports
// them once the whole answer has arrived, so the answer stands; every other
// error means the transfer itself failed, whatever part of a body came.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError: // 400
    case QNetworkReply::AuthenticationRequiredError: // 401
    case QNetworkReply::ContentAccessDenied: // 403
    case QNetworkReply::ContentNotFoundError: // 404
    case QNetworkReply::ContentOperationNotPermittedError: // 405
    case QNetworkReply::ContentConflictError: // 409
    case QNetworkReply::ContentGoneError: // 410
    case QNetworkReply::UnknownContentError: // other 4xx
    case QNetworkReply::InternalServerError: // 500
    case QNetworkReply::OperationNotImplementedError: // 501
    case QNetworkReply::ServiceUnavailableError: // 503
    case QNetworkReply::UnknownServerError: // other 5xx
        return true;
    default:
        return false;
    }
}

QString redirectReason(QNetworkReply *reply)
{
    const QUrl from = reply->request().url();
    const QUrl to = from.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    return QStringLiteral("The server %1 redirected the request to %2, which was not followed: requests "
                          "stay with the server they were made to")
        .arg(from.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(),
             to.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
}
} // namespace

void HttpRequest::checkSize(qint64 bytes)
{
    if (bytes <= kMaxAnswerBytes || mTooLarge || !mReply || !mReply->isRunning())
        return;
    mTooLarge = true;
    mReply->abort(); // finished() follows, and finish() reports it
}

void HttpRequest::finish()
{
    QNetworkReply *reply = mReply;
    if (!reply)
        return;
    mReply = nullptr;
    reply->deleteLater();
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (mTimedOut) {
        emit failed(QStringLiteral("The request timed out"));
    } else if (mTooLarge) {
        emit failed(QStringLiteral("The answer of %1 is larger than %2 MB, the most this program takes; it was not read")
                        .arg(reply->request().url().host())
                        .arg(kMaxAnswerBytes / (1024 * 1024)));
    } else if (error == QNetworkReply::InsecureRedirectError) {
        emit failed(redirectReason(reply));
    } else if (status.isValid() && (error == QNetworkReply::NoError || (status.toInt() >= 400 && isStatusError(error)))) {
        emit answered(status.toInt(), reply->readAll());
    } else {
        emit failed(reply->errorString());
    }
    deleteLater();
}
