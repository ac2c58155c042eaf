#pragma once

#include <QHash>
#include <QObject>
#include <QString>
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
class KeychainSecretStore : public QObject, public SecretStore
{
    Q_OBJECT
public:
    ReadStatus read(const QString &app, const QString &key, QString *value, int timeoutMs) override;
    void write(const QString &app, const QString &key, const QString &value) override;
    void remove(const QString &app, const QString &key) override;
    void flush(int timeoutMs) override;

private:
    int mPending = 0;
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
