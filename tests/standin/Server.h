#pragma once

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
    void send(const Response &response, bool keepAlive);
    void fail(int status, const QByteArray &why);

    QPointer<QSslSocket> mSocket;
    Server *mServer;
    QByteArray mBuffer;
    bool mBusy = false;   // an answer is pending (delayed)
    bool mClosing = false;
};

} // namespace standin
