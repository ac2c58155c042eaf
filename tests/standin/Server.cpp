/*
 * Serves HTTP/1.1 over TLS on the loopback address. Server accepts sockets and makes a Connection
 * for each, which buffers bytes, parses one request at a time and asks Server::answer for the
 * response. answer sends paths under /_standin/ to control, which edits the script list, the
 * request log and the shared State; any other request is logged and answered by the first fitting
 * script, or else by defaultAnswer. A Connection sets mBusy while an answer is delayed or made
 * later, so requests that follow on the same connection wait in mBuffer and are answered in order.
 * send writes the status line, headers and body, and can cut a body short or close the socket.
 */
#include "Server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <climits>

namespace standin {

namespace {
// A buffer that reaches this size without the blank line that ends the headers is answered with
// 431.
constexpr int kMaxHeaderBytes = 64 * 1024;
// A Content-Length above 64 MiB is refused with 400 before any of the body is waited for.
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    // Codes not listed get the generic phrase "Status", but the number itself still goes on the
    // status line, so a script may use any code.
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

Response ok(const QJsonObject &object = {}) { return Response::json(200, object); }

Response badControl(const QString &why)
{
    // Errors from control calls are a JSON object with an "error" text, sent with status 400.
    return Response::json(400, {{QStringLiteral("error"), why}});
}
} // namespace

// An empty method fits every method. A path with "?" is compared with the raw request target,
// query included and undecoded, so "/a?b=1" fits only that exact target. A path without "?" is
// compared with the decoded path, so "/a" also fits "/a?x=2".
bool Script::fits(const Request &request) const
{
    if (!method.isEmpty() && method != request.method)
        return false;
    if (path.contains(QLatin1Char('?')))
        return path == QString::fromUtf8(request.target);
    return path == request.path;
}

Server::Server(State *state, QObject *parent) : QObject(parent), mState(state)
{
    // Only QSslSocket connections become Connections. Each is parented to this Server and deletes
    // itself when its socket goes.
    connect(&mServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (mServer.hasPendingConnections()) {
            auto *socket = qobject_cast<QSslSocket *>(mServer.nextPendingConnection());
            if (socket)
                new Connection(socket, this);
        }
    });
    // A client that gives up during the handshake is simply dropped.
    mServer.setHandshakeTimeout(10000);
}

bool Server::listen(const QSslConfiguration &tls, quint16 port, QString *error)
{
    mServer.setSslConfiguration(tls);
    if (!mServer.listen(QHostAddress::LocalHost, port)) {
        *error = mServer.errorString();
        return false;
    }
    return true;
}

quint16 Server::port() const { return mServer.serverPort(); }

Response Server::answer(const Request &request)
{
    // Control calls return before the logging below, so the request log holds only calls to the
    // played service.
    if (request.path.startsWith(QLatin1String("/_standin/")))
        return control(request);

    // Each log entry keeps the headers as [name, value] pairs in arrival order and the body in
    // base64, so binary bodies survive JSON.
    QJsonArray headers;
    for (const auto &h : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(h.first), QString::fromLatin1(h.second)});
    mLog.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                            {QStringLiteral("path"), QString::fromUtf8(request.target)},
                            {QStringLiteral("headers"), headers},
                            {QStringLiteral("body"), QString::fromLatin1(request.body.toBase64())}});

    // Scripts are tried in the order they were added, and the first that fits answers.
    for (int i = 0; i < mScripts.size(); ++i) {
        Script &script = mScripts[i];
        if (!script.fits(request))
            continue;
        Response response = script.response;
        // A default-answer script takes status, headers and body from defaultAnswer, and only the
        // delay and cut-off settings from the script.
        if (script.defaultAnswer) {
            const Response &timing = script.response;
            response = defaultAnswer(request, *mState);
            response.delayMs = timing.delayMs;
            response.closeWithoutAnswer = timing.closeWithoutAnswer;
            response.stallAfter = timing.stallAfter;
            response.closeAfter = timing.closeAfter;
        }
        // times -1 never counts down. A script with times 2 answers twice and is removed as it
        // gives its second answer. Removing at i is harmless because the loop returns at once.
        if (script.times > 0 && --script.times == 0)
            mScripts.removeAt(i);
        return response;
    }
    return defaultAnswer(request, *mState);
}

Response Server::addScripts(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    QJsonArray items;
    if (doc.isObject())
        items.append(doc.object());
    else if (doc.isArray())
        items = doc.array();
    else
        return badControl(QStringLiteral("a script is a JSON object or an array of them"));

    // Scripts are collected first, so a single invalid item, such as one without a path, rejects
    // the whole call and adds nothing.
    QList<Script> added;
    for (const QJsonValue &v : items) {
        QJsonObject o = v.toObject();
        if (!o.value(QStringLiteral("path")).isString())
            return badControl(QStringLiteral("a script needs a \"path\""));
        Script s;
        s.method = o.value(QStringLiteral("method")).toString().toLatin1();
        s.path = o.value(QStringLiteral("path")).toString();
        // times defaults to -1 (without end). A script with times 0 would never answer, so it is
        // dropped.
        s.times = o.value(QStringLiteral("times")).toInt(-1);
        if (s.times == 0)
            continue;
        s.defaultAnswer = o.value(QStringLiteral("default")).toBool(false);
        // An absent key means no cut-off (-1). A negative value is raised to 0, which sends the
        // headers and no body.
        s.response.stallAfter = o.contains(QStringLiteral("stall_after"))
                                    ? qMax(0, o.value(QStringLiteral("stall_after")).toInt(0)) : -1;
        s.response.closeAfter = o.contains(QStringLiteral("close_after"))
                                    ? qMax(0, o.value(QStringLiteral("close_after")).toInt(0)) : -1;
        s.response.status = o.value(QStringLiteral("status")).toInt(200);
        // body_base64 takes precedence over body, for bytes that are not UTF-8 text.
        if (o.contains(QStringLiteral("body_base64")))
            s.response.body = QByteArray::fromBase64(o.value(QStringLiteral("body_base64")).toString().toLatin1());
        else
            s.response.body = o.value(QStringLiteral("body")).toString().toUtf8();
        s.response.delayMs = qMax(0, o.value(QStringLiteral("delay_ms")).toInt(0));
        s.response.closeWithoutAnswer = o.value(QStringLiteral("close")).toBool(false);
        QJsonObject hs = o.value(QStringLiteral("headers")).toObject();
        bool hasType = false;
        for (auto it = hs.constBegin(); it != hs.constEnd(); ++it) {
            s.response.headers.append(qMakePair(it.key().toLatin1(), it.value().toString().toLatin1()));
            hasType = hasType || it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
        }
        // Without a Content-Type header, the type is guessed from the body: " {}" trims to start
        // with '{' and gets application/json, and anything else is HTML. Default-answer scripts
        // keep the headers that defaultAnswer makes.
        if (!hasType && !s.defaultAnswer) {
            QByteArray trimmed = s.response.body.trimmed();
            bool looksJson = trimmed.startsWith('{') || trimmed.startsWith('[');
            s.response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(looksJson ? "application/json" : "text/html; charset=utf-8")));
        }
        added.append(s);
    }
    mScripts += added;
    // The reply gives the total number of scripts now held, not just the ones added.
    return ok({{QStringLiteral("scripts"), int(mScripts.size())}});
}

Response Server::control(const Request &request)
{
    // what is the path after the /_standin/ prefix, e.g. "script" for /_standin/script. Any other
    // name, or a name with a method not handled for it, falls through to 404.
    const QString what = request.path.mid(int(qstrlen("/_standin/")));
    const QByteArray &m = request.method;
    if (what == QLatin1String("script")) {
        if (m == "POST")
            return addScripts(request.body);
        if (m == "DELETE") {
            mScripts.clear();
            return ok();
        }
    } else if (what == QLatin1String("log")) {
        if (m == "GET")
            return Response::jsonText(200, QJsonDocument(mLog).toJson(QJsonDocument::Compact));
        if (m == "DELETE") {
            mLog = QJsonArray();
            return ok();
        }
    } else if (what == QLatin1String("account") && m == "POST") {
        // An unparsable body gives an empty object, so username and password become empty; name
        // changes only when given.
        QJsonObject o = QJsonDocument::fromJson(request.body).object();
        mState->accountUser = o.value(QStringLiteral("username")).toString();
        mState->accountPassword = o.value(QStringLiteral("password")).toString();
        if (o.contains(QStringLiteral("name")))
            mState->accountName = o.value(QStringLiteral("name")).toString();
        return ok();
    } else if (what == QLatin1String("tokens") && m == "POST") {
        // Tokens are issued directly, without a sign-in request, for tests that need a valid pair.
        State::Tokens t = mState->issue();
        return ok({{QStringLiteral("access_token"), t.access}, {QStringLiteral("refresh_token"), t.refresh}});
    } else if (what == QLatin1String("expire-access") && m == "POST") {
        mState->expireAccessTokens();
        return ok();
    } else if (what == QLatin1String("revoke-refresh") && m == "POST") {
        mState->revokeRefreshTokens();
        return ok();
    }
    return Response::notFound();
}

Connection::Connection(QSslSocket *socket, Server *server) : QObject(server), mSocket(socket), mServer(server)
{
    // The socket is reparented so it is deleted with this Connection.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &Connection::readMore);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    // A remote close is left to the disconnected signal connected above, which also deletes the
    // Connection.
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            deleteLater();
    });
    connect(socket, &QSslSocket::sslErrors, this, [this] { deleteLater(); });
    // Reads at once in case bytes arrived before readyRead was connected.
    readMore();
}

void Connection::readMore()
{
    // mSocket is a QPointer, so it turns null once the socket is destroyed.
    if (!mSocket)
        return;
    mBuffer += mSocket->readAll();
    processNext();
}

void Connection::fail(int status, const QByteArray &why)
{
    Response r = Response::json(status, {{QStringLiteral("error"), QString::fromLatin1(why)}});
    // Sent with keepAlive false, so the connection closes after the error and nothing more in
    // mBuffer is read.
    send(r, false);
}

void Connection::processNext()
{
    // While an answer is pending or the connection is closing, further requests stay buffered.
    // deliver calls back here once an answer is sent.
    if (mBusy || mClosing || !mSocket)
        return;
    // end is the index of the blank line; the body begins at end + 4.
    int end = mBuffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (mBuffer.size() > kMaxHeaderBytes)
            fail(431, "request header too large");
        return;
    }
    QList<QByteArray> lines = mBuffer.left(end).split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    QList<QByteArray> requestLine = lines.value(0).split(' ');
    // The request line must be exactly three space-separated parts, the last starting with
    // HTTP/1., e.g. "GET /a HTTP/1.1".
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        fail(400, "malformed request line");
        return;
    }
    Request request;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    for (int i = 1; i < lines.size(); ++i) {
        int colon = lines.at(i).indexOf(':');
        // A header line without a name before its colon is malformed, so a colon at index 0 fails
        // too.
        if (colon <= 0) {
            fail(400, "malformed header line");
            return;
        }
        request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    if (!request.header("Transfer-Encoding").isEmpty()) {
        fail(501, "chunked request bodies are not supported");
        return;
    }
    bool okLength = true;
    QByteArray lengthText = request.header("Content-Length");
    // With no Content-Length, the body is empty.
    qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&okLength);
    if (!okLength || length < 0 || length > kMaxBodyBytes) {
        fail(400, "bad Content-Length");
        return;
    }
    // Example: with the blank line at index 100 and Content-Length 5, the request is complete only
    // once mBuffer holds 109 bytes. Until then, readMore calls back here.
    if (mBuffer.size() < end + 4 + length)
        return; // the body is still on its way
    request.body = mBuffer.mid(end + 4, length);
    // Only this request's bytes are removed, so a pipelined next request stays in mBuffer.
    mBuffer.remove(0, end + 4 + length);

    QUrl url(QString::fromUtf8(request.target));
    // path is fully decoded ("%41" becomes "A"), while target keeps the bytes as sent.
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url);

    // HTTP/1.0 always closes after the answer; HTTP/1.1 closes only on "Connection: close".
    bool keepAlive = requestLine.at(2) == "HTTP/1.1" &&
                     request.header("Connection").compare("close", Qt::CaseInsensitive) != 0;
    const bool head = request.method == "HEAD";
    Response response = mServer->answer(request);
    // The delay counts from the request's arrival, also while an answer is
    // still being made.
    const QDeadlineTimer due(response.delayMs);
    // Set before the answer goes out and cleared only in deliver, which keeps answers in request
    // order.
    mBusy = true;
    // An answer made later keeps this response's delay and cut-off but takes status, headers and
    // body from the made one. The QPointer drops the result if the connection is gone by then, and
    // a close without answer skips making one.
    if (response.later && !response.closeWithoutAnswer) {
        const Response timing = response;
        QPointer<Connection> self(this);
        response.later([self, timing, head, keepAlive, due](const Response &made) {
            if (!self)
                return;
            Response r = made;
            r.delayMs = timing.delayMs;
            r.stallAfter = timing.stallAfter;
            r.closeAfter = timing.closeAfter;
            self->deliver(r, head, keepAlive, due);
        });
        return;
    }
    deliver(response, head, keepAlive, due);
}

void Connection::deliver(Response response, bool head, bool keepAlive, QDeadlineTimer due)
{
    // A HEAD answer drops its cut-off, since there is no body to cut. omitLength stops send from
    // adding a second Content-Length of 0.
    if (head) {
        // The length of the body a GET would get, and no body.
        response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(response.body.size())));
        response.body.clear();
        response.omitLength = true;
        response.stallAfter = response.closeAfter = -1;
    }
    // The response is copied into the lambda so a timer can run it after deliver returns.
    auto now = [this, response, keepAlive] {
        mBusy = false;
        // The socket is aborted, so the client sees the connection drop with no bytes of an
        // answer.
        if (response.closeWithoutAnswer) {
            mClosing = true;
            if (mSocket)
                mSocket->abort();
            deleteLater();
            return;
        }
        send(response, keepAlive);
        // On keep-alive, the next buffered request, if there is one, is handled now.
        if (keepAlive)
            processNext();
    };
    // Example: with delayMs 500 and an answer made 200 ms after arrival, the timer waits the
    // remaining 300 ms; at or past the deadline it sends at once. The wait is capped at INT_MAX
    // because singleShot takes an int.
    const qint64 wait = due.remainingTime();
    if (wait > 0)
        QTimer::singleShot(int(qMin<qint64>(wait, INT_MAX)), this, now);
    else
        now();
}

void Connection::send(const Response &response, bool keepAlive)
{
    if (!mSocket)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    // omitLength is set only for HEAD, whose Content-Length is already among the headers.
    if (!response.omitLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    // The headers still state the full Content-Length. Example: a 100-byte body with stall_after
    // 10 sends 10 bytes and leaves the connection open and silent, while close_after 10 sends 10
    // bytes and then closes. Either way, mClosing stops further requests.
    if (response.stallAfter >= 0 || response.closeAfter >= 0) {
        // A body cut short: what follows the first bytes never comes.
        const bool stall = response.stallAfter >= 0;
        out += response.body.left(stall ? response.stallAfter : response.closeAfter);
        mSocket->write(out);
        mClosing = true;
        if (!stall)
            mSocket->disconnectFromHost(); // once what was written has left
        return;
    }
    out += response.body;
    mSocket->write(out);
    if (!keepAlive) {
        mClosing = true;
        mSocket->disconnectFromHost();
    }
}

} // namespace standin
