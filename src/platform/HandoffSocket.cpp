/*
 * Carries a message from a newly started copy of the program to the copy already running for the
 * same user, over a local socket or named pipe. endpoint() derives the name from the user's SID on
 * Windows, or from the runtime folder elsewhere. HandoffListener listens there, collects each
 * connection's bytes and emits them once the sender disconnects. HandoffSender connects, checks
 * through the native layer that the listening end runs as the same user, and writes. The
 * listener's timer retries listen() whenever its server is not listening, and the listener bounds
 * both the number of open connections and the bytes of each message.
 */
#include "HandoffSocket.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "HandoffSocket_native.h"
#include "SystemLog.h"

#ifndef _WIN32
#include "RuntimeFolder.h"
#endif

QString HandoffSocket::endpoint()
{
#ifdef _WIN32
    // A named pipe. Pipe names are one namespace for every user of the
    // machine: the user's SID keeps each user's apart, and since anyone may
    // know a SID, the listener makes the first instance itself and a sender
    // checks whose the server is.
    const QString user = currentUser();
    // An empty user or runtime folder gives an empty endpoint, which send() reports as having no
    // endpoint.
    return user.isEmpty() ? QString() : QStringLiteral("KestrovaTV-handoff-%1").arg(user);
#else
    const QString folder = RuntimeFolder::path();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/KestrovaTV.handoff");
#endif
}

QString HandoffSocket::currentUser() { return QString::fromStdWString(HandoffSocketNative::currentUser()); }

QString HandoffSocket::peerUser(qintptr descriptor, QString *why)
{
    std::wstring reason;
    const QString user = QString::fromStdWString(HandoffSocketNative::peerUser(std::intptr_t(descriptor), &reason));
    if (user.isEmpty() && why)
        *why = QString::fromStdWString(reason);
    return user;
}

// An empty peer never matches, even when the own user is also empty, so an unknown owner is
// refused.
bool HandoffSocket::sameUser(const QString &peer, const QString &own) { return !peer.isEmpty() && peer == own; }

HandoffListener::HandoffListener(const QString &endpoint, QObject *parent)
    : QObject(parent), mEndpoint(endpoint)
{
    // The same timer retries after a failed listen and also notices a server that has stopped.
    // listen() starts it, and nothing here stops it.
    mWatch.setInterval(kRetryPauseMs);
    connect(&mWatch, &QTimer::timeout, this, [this] {
        if (isListening())
            return;
        // mListened tells a server that was up and then went down apart from one that never came
        // up; listen() reports the second case itself.
        if (mListened) {
            // Qt's server closes itself when an accept fails (too many open
            // files) and says nothing.
            SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Stopped listening for documents: %1").arg(mServer->errorString()));
        }
        listen();
    });
}

HandoffListener::~HandoffListener()
{
    if (mServer)
        mServer->close();
}

bool HandoffListener::isListening() const { return mServer && mServer->isListening(); }

void HandoffListener::listen()
{
    if (!mServer) {
        mServer = new QLocalServer(this);
        // UserAccessOption restricts the socket or pipe to the current user.
        mServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(mServer, &QLocalServer::newConnection, this, &HandoffListener::acceptPending);
    }
    mWatch.start();
    if (mServer->isListening())
        return;
    ++mAttempts;
    // Only the copy that holds the instance mutex listens, so an endpoint
    // left behind by a copy that died can be removed safely.
    QLocalServer::removeServer(mEndpoint);
    // Read before this attempt overwrites mListened. The mAttempts check keeps the very first
    // attempt from counting as an earlier failure.
    const bool failedBefore = mAttempts > 1 && !mListened;
    std::intptr_t claim = 0;
    std::wstring taken;
    // claimName reserves the name before Qt listens. When the claim fails, taken may hold its
    // reason, and the warning prefers that reason over Qt's error text.
    if (HandoffSocketNative::claimName(mEndpoint.toStdWString(), &claim, &taken)) {
        mListened = mServer->listen(mEndpoint);
        HandoffSocketNative::releaseName(claim); // the listener's own instances hold the name now
    } else {
        mListened = false;
    }
    if (!mListened && !failedBefore) { // once per run of failures, not at every retry
        const QString why = taken.empty() ? mServer->errorString() : QString::fromStdWString(taken);
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Could not listen for documents: %1").arg(why));
    }
}

void HandoffListener::acceptPending()
{
    // Every queued connection is drained in one go, since one newConnection signal may stand for
    // several.
    while (QLocalSocket *socket = mServer->nextPendingConnection()) {
        // Room is made before the new socket is counted, so at most kMaxConnections sockets are
        // tracked at once.
        makeRoom();
        mBuffers.insert(socket, QByteArray());
        mByActivity.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            auto it = mBuffers.find(socket);
            if (it == mBuffers.end())
                return;
            it->append(socket->readAll());
            // mByActivity runs from the least to the most recently active socket, and each read
            // moves its socket to the back.
            mByActivity.removeOne(socket);
            mByActivity.append(socket);
            if (it->size() > kMaxMessageBytes)
                drop(socket); // no path is this long
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finishConnection(socket); });
        // A sender that wrote and closed before being accepted gets no disconnected signal, so its
        // connection is finished here.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finishConnection(socket);
    }
}

void HandoffListener::makeRoom()
{
    // The oldest connection that has sent nothing yet is dropped first. Only when every connection
    // has data does the least recently active one go.
    while (mByActivity.size() >= kMaxConnections) {
        QLocalSocket *victim = mByActivity.first();
        for (QLocalSocket *s : std::as_const(mByActivity)) {
            if (mBuffers.value(s).isEmpty()) {
                victim = s;
                break;
            }
        }
        drop(victim);
    }
}

void HandoffListener::drop(QLocalSocket *socket)
{
    mBuffers.remove(socket);
    mByActivity.removeOne(socket);
    // The signals are cut before abort(), so the socket's disconnected signal does not reach
    // finishConnection for a socket already forgotten.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HandoffListener::finishConnection(QLocalSocket *socket)
{
    auto it = mBuffers.find(socket);
    if (it == mBuffers.end())
        return;
    // readAll picks up bytes that came with the disconnect before the readyRead handler saw them.
    QByteArray message = *it + socket->readAll();
    mBuffers.erase(it);
    mByActivity.removeOne(socket);
    socket->deleteLater();
    // Empty and oversized messages are discarded without a signal.
    if (!message.isEmpty() && message.size() <= kMaxMessageBytes)
        emit messageReceived(message);
}

HandoffSender::HandoffSender(QObject *parent) : QObject(parent) {}

HandoffSender::~HandoffSender()
{
    // Gives the last write up to one second to leave, since its bytes may still sit in the
    // socket's buffer when the sender is destroyed.
    if (mSocket) {
        mSocket->flush();
        mSocket->disconnectFromServer();
        if (mSocket->state() != QLocalSocket::UnconnectedState)
            mSocket->waitForDisconnected(1000);
    }
}

bool HandoffSender::send(const QString &endpoint, const QByteArray &message)
{
    // Only one connection is kept at a time, so an earlier one is closed first.
    delete mSocket;
    mSocket = nullptr;
    if (endpoint.isEmpty()) {
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Could not hand the document over: no endpoint"));
        return false;
    }
    mSocket = new QLocalSocket(this);
    mSocket->connectToServer(endpoint);
    // Blocks for up to one second while connecting.
    if (!mSocket->waitForConnected(1000)) {
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Could not hand the document over: %1").arg(mSocket->errorString()));
        mSocket->abort();
        return false;
    }
    // The path goes to this user's own running copy only.
    QString why;
    // The check uses the connected descriptor, so it names the process actually at the other end
    // rather than the one the name was meant for.
    const QString peer = HandoffSocket::peerUser(mSocket->socketDescriptor(), &why);
    const QString own = HandoffSocket::currentUser();
    if (!HandoffSocket::sameUser(peer, own)) {
        SystemLog::write(SystemLog::Level::Warning,
                         QStringLiteral("Could not hand the document over: the other end %1, not this user (%2)")
                             .arg(peer.isEmpty() ? QStringLiteral("cannot be told (%1)").arg(why)
                                                 : QStringLiteral("runs as user %1").arg(peer),
                                  own));
        mSocket->abort();
        return false;
    }
    mSocket->write(message);
    mSocket->flush();
    // True means the bytes were handed to the socket; the destructor's flush and wait finish the
    // delivery.
    return true;
}
