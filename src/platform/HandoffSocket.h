#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The local channel by which a second copy hands a document path to the
// running copy: one message per connection, the raw bytes of the path, ended
// by the sender closing its connection.
namespace HandoffSocket {
// The endpoint every copy of this user builds: a fixed name in the temp folder.
QString endpoint();
} // namespace HandoffSocket

// The running copy's side. Accepts connections of the current user only,
// reads each one until its sender disconnects and then delivers the message.
// After a failed listen it waits a moment and listens again.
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
    static constexpr int kRetryPauseMs = 500;

signals:
    void messageReceived(const QByteArray &message);

private:
    void acceptPending();
    void finishConnection(QLocalSocket *socket);
    static constexpr int kMaxMessageBytes = 64 * 1024;
    QHash<QLocalSocket *, QByteArray> mBuffers;
    QString mEndpoint;
    QLocalServer *mServer = nullptr;
    bool mRetryScheduled = false;
    int mAttempts = 0;
};

// The second copy's side: connects, writes the message, flushes and keeps the
// connection open until the object goes (the copy ends).
class HandoffSender : public QObject
{
    Q_OBJECT
public:
    explicit HandoffSender(QObject *parent = nullptr);
    ~HandoffSender() override;
    // Returns false when the running copy could not be reached.
    bool send(const QString &endpoint, const QByteArray &message);

private:
    QLocalSocket *mSocket = nullptr;
};
