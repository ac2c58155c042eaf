#include "SendAndWait.h"

#include <QEventLoop>

WaitedAnswer sendAndWait(const QByteArray &method, const QUrl &url, const HttpRequest::Headers &headers,
                         const QByteArray &body, int timeoutMs)
{
    WaitedAnswer result;
    QObject owner;
    QEventLoop loop;
    // The request's own time-out (timeoutMs above 0) bounds the loop: the
    // request always ends with one of its two signals.
    HttpRequest *request = HttpRequest::send(&owner, method, url, headers, body, timeoutMs);
    QObject::connect(request, &HttpRequest::answered, &loop, [&](int status, const QByteArray &data) {
        result.answered = true;
        result.status = status;
        result.body = data;
        loop.quit();
    });
    QObject::connect(request, &HttpRequest::failed, &loop, [&](const QString &reason) {
        result.error = reason;
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}
