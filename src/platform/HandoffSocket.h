#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

// The local channel by which a second copy hands a document path to the
// running copy: one message per connection, the raw bytes of the path, ended
// by the sender closing its connection.
namespace HandoffSocket {
// The endpoint every copy of this user builds: on Windows a pipe named with
// the user's SID, elsewhere a fixed name in the user's runtime folder
// (RuntimeFolder.h). Empty when there is no such folder (no SID).
QString endpoint();

// This process's user: the SID string on Windows, the uid elsewhere; empty
// when it cannot be had.
QString currentUser();
// The user running the other end of a connected channel (by its native
// descriptor): the pipe server's on Windows, the peer's elsewhere. Empty,
// with the reason in *why, when it cannot be told.
QString peerUser(qintptr descriptor, QString *why = nullptr);
// Whether the other end counts as this user: both known and the same.
bool sameUser(const QString &peer, const QString &own);
} // namespace HandoffSocket

// The running copy's side. It makes the endpoint's first instance itself
// (on Windows a pipe that someone else made first is not shared: the listen
// fails and is retried). Accepts connections of the current user only,
// reads each one until its sender disconnects and then delivers the message.
// It keeps listening for its whole life: a listen that fails, and a server
// that stops listening after an error (an accept that failed), are retried
// after a short pause. At most kMaxConnections connections stay open; a new
// one makes room by dropping the oldest that has sent nothing (else the one
// that has been quiet longest).
class HandoffListener : public QObject
{
    Q_OBJECT
public:
    explicit HandoffListener(const QString &endpoint, QObject *parent = nullptr);
    ~HandoffListener() override;
    void listen();
    bool isListening() const;
    // How often listen() has tried so far (a failed listen retries after a pause).
    int listenAttempts() const { return mAttempts; }
    // Connections accepted and not yet finished or dropped.
    int openConnections() const { return int(mBuffers.size()); }
    static constexpr int kRetryPauseMs = 500;
    static constexpr int kMaxConnections = 16;

signals:
    void messageReceived(const QByteArray &message);

private:
    void acceptPending();
    void finishConnection(QLocalSocket *socket);
    // Forgets a connection without delivering what it sent.
    void drop(QLocalSocket *socket);
    void makeRoom();
    static constexpr int kMaxMessageBytes = 64 * 1024;
    QHash<QLocalSocket *, QByteArray> mBuffers;
    QList<QLocalSocket *> mByActivity; // open connections, the longest quiet first
    QString mEndpoint;
    QLocalServer *mServer = nullptr;
    QTimer mWatch; // listens again whenever the server is not listening
    int mAttempts = 0;
    bool mListened = false; // the last listen() succeeded
};

// The second copy's side: connects, checks that the other end runs as this
// user, writes the message, flushes and keeps the connection open until the
// object goes (the copy ends). An end of another user (or one that cannot
// be told) gets nothing.
class HandoffSender : public QObject
{
    Q_OBJECT
public:
    explicit HandoffSender(QObject *parent = nullptr);
    ~HandoffSender() override;
    // Returns false when the running copy could not be reached or its end is
    // not this user's.
    bool send(const QString &endpoint, const QByteArray &message);

private:
    QLocalSocket *mSocket = nullptr;
};
