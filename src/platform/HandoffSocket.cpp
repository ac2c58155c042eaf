#include "HandoffSocket.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "SystemLog.h"

#ifndef _WIN32
#include <unistd.h>
#endif

QString HandoffSocket::endpoint()
{
#ifdef _WIN32
    // A named pipe; QLocalServer limits it to this user.
    return QStringLiteral("KestrovaTV-handoff-%1").arg(qEnvironmentVariable("USERNAME"));
#else
    return QDir(QDir::tempPath()).filePath(QStringLiteral("KestrovaTV-%1.handoff").arg(getuid()));
#endif
}

HandoffListener::HandoffListener(const QString &endpoint, QObject *parent)
    : QObject(parent), mEndpoint(endpoint)
{
}

HandoffListener::~HandoffListener()
{
    if (mServer)
        mServer->close();
}

bool HandoffListener::isListening() const { return mServer && mServer->isListening(); }

void HandoffListener::listen()
{
    mRetryScheduled = false;
    if (!mServer) {
        mServer = new QLocalServer(this);
        mServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(mServer, &QLocalServer::newConnection, this, &HandoffListener::acceptPending);
    }
    if (mServer->isListening())
        return;
    ++mAttempts;
    // Only the copy that holds the instance mutex listens, so an endpoint
    // left behind by a copy that died can be removed safely.
    QLocalServer::removeServer(mEndpoint);
    if (!mServer->listen(mEndpoint)) {
        SystemLog::write(1002, QStringLiteral("Could not listen for documents: %1").arg(mServer->errorString()));
        mRetryScheduled = true;
        QTimer::singleShot(kRetryPauseMs, this, &HandoffListener::listen);
    }
}

void HandoffListener::acceptPending()
{
    while (QLocalSocket *socket = mServer->nextPendingConnection()) {
        mBuffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            auto it = mBuffers.find(socket);
            if (it == mBuffers.end())
                return;
            it->append(socket->readAll());
            if (it->size() > kMaxMessageBytes) {
                // No path is this long: drop the connection and what it sent.
                mBuffers.erase(it);
                socket->abort();
                socket->deleteLater();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finishConnection(socket); });
        if (socket->state() == QLocalSocket::UnconnectedState)
            finishConnection(socket);
    }
}

void HandoffListener::finishConnection(QLocalSocket *socket)
{
    auto it = mBuffers.find(socket);
    if (it == mBuffers.end())
        return;
    QByteArray message = *it + socket->readAll();
    mBuffers.erase(it);
    socket->deleteLater();
    if (!message.isEmpty() && message.size() <= kMaxMessageBytes)
        emit messageReceived(message);
}

HandoffSender::HandoffSender(QObject *parent) : QObject(parent) {}

HandoffSender::~HandoffSender()
{
    if (mSocket) {
        mSocket->flush();
        mSocket->disconnectFromServer();
        if (mSocket->state() != QLocalSocket::UnconnectedState)
            mSocket->waitForDisconnected(1000);
    }
}

bool HandoffSender::send(const QString &endpoint, const QByteArray &message)
{
    delete mSocket;
    mSocket = new QLocalSocket(this);
    mSocket->connectToServer(endpoint);
    if (!mSocket->waitForConnected(1000)) {
        SystemLog::write(1002, QStringLiteral("Could not hand the document over: %1").arg(mSocket->errorString()));
        mSocket->abort();
        return false;
    }
    mSocket->write(message);
    mSocket->flush();
    return true;
}
