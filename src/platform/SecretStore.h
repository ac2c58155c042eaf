#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The per-user protected storage of secrets, one entry per (application, key).
// Nothing here waits: a read answers through its callback, writes and
// removals go on in the background, and settled() tells when none is left.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    enum class ReadStatus { Found, NotFound, Failed };
    // The answer of a read; value is empty unless status is Found.
    using ReadCallback = std::function<void(ReadStatus status, const QString &value)>;

    // Starts reading one secret. done is called once, from the event loop
    // that delivered the storage's answer (at once, inside read(), when the
    // storage answers at once), and never after context is destroyed.
    virtual void read(const QString &app, const QString &key, QObject *context, ReadCallback done) = 0;
    // Start writing or removing one secret; a failure is logged with a
    // reason that never contains the secret.
    virtual void write(const QString &app, const QString &key, const QString &value) = 0;
    virtual void remove(const QString &app, const QString &key) = 0;

    // Writes and removals started and not answered yet.
    int pendingWrites() const { return mPending; }

    // The storage in use: the system keychain unless a test installed another.
    static SecretStore &instance();
    static void setInstance(SecretStore *store);

signals:
    // The last pending write or removal has been answered.
    void settled();

protected:
    // Count a write or removal from its start to its answer.
    void writeStarted() { ++mPending; }
    void writeEnded();

private:
    int mPending = 0;
};

// The system keychain (Secret Service here, Credential Manager on Windows).
// Entries are named "<app>/<key>" under the service <app>: QtKeychain's
// Windows back end ignores the service and makes the key the credential's
// global name. A secret longer than kPartLength goes into numbered entries
// "<app>/<key>/1", "/2", ... (one credential holds at most 2560 bytes), and
// its own entry then holds a header with their count and a check of the
// whole. A secret still stored under the bare key of earlier versions is
// moved to the new entries when it is read.
//
// A read is a chain of keychain jobs, each started from the answer of the
// one before. A write or removal of the same secret started while a read is
// under way overtakes it: the read then answers Failed (what it found is no
// longer what is stored) and its move from the bare key writes nothing.
class KeychainSecretStore : public SecretStore
{
    Q_OBJECT
public:
    void read(const QString &app, const QString &key, QObject *context, ReadCallback done) override;
    void write(const QString &app, const QString &key, const QString &value) override;
    void remove(const QString &app, const QString &key) override;

    // UTF-16 code units in one entry: at most 2400 bytes in UTF-8, 1600 in UTF-16.
    static constexpr int kPartLength = 800;
    static constexpr int kMaxParts = 256;
    // The name of an entry, and of the n-th part of a long secret.
    static QString entryKey(const QString &app, const QString &key);
    static QString partKey(const QString &app, const QString &key, int n);
    // The pieces a secret is stored in; never cuts between the two halves of
    // a surrogate pair.
    static QStringList split(const QString &secret);

private:
    struct Read;
    void readHead(const std::shared_ptr<Read> &r);
    void readOldEntry(const std::shared_ptr<Read> &r);
    void readParts(const std::shared_ptr<Read> &r, int count, const QString &check);
    void readPart(const std::shared_ptr<Read> &r, int n, int count, const QString &check, const QString &whole);
    bool overtaken(const Read &r) const;
    void changed(const QString &entry) { ++mChanges[entry]; }
    void readEntry(const QString &service, const QString &key, std::function<void(ReadStatus, const QString &)> done);
    void writeEntry(const QString &service, const QString &key, const QString &value);
    void removeEntry(const QString &service, const QString &key);

    // The parts this process knows to be stored, by entry key; extra ones are
    // removed when a secret shrinks or goes.
    QHash<QString, int> mParts;
    // Writes and removals started so far, by entry key: a read started before
    // the last of them is overtaken.
    QHash<QString, quint64> mChanges;
};
