#pragma once

// The stand-in writes HTTP/1.1 itself rather than serving it with
// QtHttpServer. Tried against Debian's QtHttpServer 6.4.2 (QAbstractHttpServer
// with handleRequest(request, socket), sslSetup() with our certificate chain):
// it serves HTTPS with our certificate, holds an answer back without holding
// up other connections, and through the socket and the responder's
// writeStatusLine/writeHeader/writeBody it can drop a connection unanswered,
// stall a body half-way or cut it short of its Content-Length. What it cannot:
// - keep answers in order: a request that follows a held one on the same
//   connection is answered first;
// - answer HEAD: the responder's write() sends the body after a HEAD request
//   too, which the client then reads as the start of the next answer;
// - close a connection after the answer when the request says
//   "Connection: close" or is HTTP/1.0 (StandinService's control calls wait
//   for that close);
// - answer a malformed request with 400: it drops the connection silently;
// - show the request target as sent: only a normalised QUrl is given ("%41"
//   becomes "A"), so the request log could not hold what the client sent.

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>

#include "Routes.h"

class QSslSocket;

namespace standin {

// A scripted answer: it serves requests that fit its method and path until
// it has answered `times` of them (-1: without end).
struct Script {
    QByteArray method; // empty: any
    QString path;      // exact path; with "?" the query must match too
    Response response;
    int times = -1;
    bool defaultAnswer = false; // the default answer, with this script's delay and cut-off

    bool fits(const Request &request) const;
};

// A minimal HTTP/1.1 server over TLS with keep-alive, Content-Length bodies,
// one request at a time per connection, and the control paths under
// /_standin/ (scripts, request log, account and token state).
class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(State *state, QObject *parent = nullptr);
    bool listen(const QSslConfiguration &tls, quint16 port, QString *error);
    quint16 port() const;

private:
    friend class Connection;
    // The answer to one complete request.
    Response answer(const Request &request);
    Response control(const Request &request);
    Response addScripts(const QByteArray &body);

    State *mState;
    QSslServer mServer;
    QList<Script> mScripts;
    QJsonArray mLog;
};

// One client connection: reads requests, answers them in order.
class Connection : public QObject
{
    Q_OBJECT
public:
    Connection(QSslSocket *socket, Server *server);

private:
    void readMore();
    void processNext();
    // Sends the answer once `due` has passed (at once when it has).
    void deliver(Response response, bool head, bool keepAlive, QDeadlineTimer due);
    void send(const Response &response, bool keepAlive);
    void fail(int status, const QByteArray &why);

    QPointer<QSslSocket> mSocket;
    Server *mServer;
    QByteArray mBuffer;
    bool mBusy = false;   // an answer is pending (delayed)
    bool mClosing = false;
};

} // namespace standin
