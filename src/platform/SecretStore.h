#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The per-user protected storage of secrets, one entry per (application, key).
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    enum class ReadStatus { Found, NotFound, Failed };
    // Reads one secret; may wait up to timeoutMs for the storage to answer.
    virtual ReadStatus read(const QString &app, const QString &key, QString *value, int timeoutMs) = 0;
    // Writes or removes one secret without waiting; a failure is reported to
    // onFailure (with a reason that never contains the secret).
    virtual void write(const QString &app, const QString &key, const QString &value) = 0;
    virtual void remove(const QString &app, const QString &key) = 0;
    // Waits up to timeoutMs for writes and removals still under way.
    virtual void flush(int timeoutMs) = 0;

    // The storage in use: the system keychain unless a test installed another.
    static SecretStore &instance();
    static void setInstance(SecretStore *store);
};

// The system keychain (Secret Service here, Credential Manager on Windows).
// Entries are named "<app>/<key>" under the service <app>: QtKeychain's
// Windows back end ignores the service and makes the key the credential's
// global name. A secret longer than kPartLength goes into numbered entries
// "<app>/<key>/1", "/2", ... (one credential holds at most 2560 bytes), and
// its own entry then holds a header with their count and a check of the
// whole. A secret still stored under the bare key of earlier versions is
// moved to the new entries when it is read.
class KeychainSecretStore : public QObject, public SecretStore
{
    Q_OBJECT
public:
    ReadStatus read(const QString &app, const QString &key, QString *value, int timeoutMs) override;
    void write(const QString &app, const QString &key, const QString &value) override;
    void remove(const QString &app, const QString &key) override;
    void flush(int timeoutMs) override;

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
    ReadStatus readEntry(const QString &service, const QString &key, QString *value, int timeoutMs);
    void writeEntry(const QString &service, const QString &key, const QString &value);
    void removeEntry(const QString &service, const QString &key);

    int mPending = 0;
    // The parts this process knows to be stored, by entry key; extra ones are
    // removed when a secret shrinks or goes.
    QHash<QString, int> mParts;
};

// Secrets held in memory only; for unit tests. failWrites makes every write fail.
class MemorySecretStore : public SecretStore
{
public:
    ReadStatus read(const QString &app, const QString &key, QString *value, int timeoutMs) override;
    void write(const QString &app, const QString &key, const QString &value) override;
    void remove(const QString &app, const QString &key) override;
    void flush(int) override {}

    QHash<QString, QString> entries;
    bool failWrites = false;
    bool failReads = false;
    int writeCount = 0;
};
