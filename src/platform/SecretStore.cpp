#include "SecretStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "SystemLog.h"

namespace {
SecretStore *gInstance = nullptr;

QString serviceName(const QString &app) { return app; }
} // namespace

SecretStore &SecretStore::instance()
{
    if (gInstance)
        return *gInstance;
    static KeychainSecretStore keychain;
    return keychain;
}

void SecretStore::setInstance(SecretStore *store) { gInstance = store; }

SecretStore::ReadStatus KeychainSecretStore::read(const QString &app, const QString &key, QString *value,
                                                  int timeoutMs)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName(app));
    job->setAutoDelete(false);
    job->setKey(key);
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    ReadStatus status = ReadStatus::Failed;
    if (!done) {
        SystemLog::write(1002, QStringLiteral("The keychain did not answer when reading %1").arg(key));
        // The job may still finish later; let it delete itself then.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        return status;
    }
    if (job->error() == QKeychain::NoError) {
        *value = job->textData();
        status = ReadStatus::Found;
    } else if (job->error() == QKeychain::EntryNotFound) {
        status = ReadStatus::NotFound;
    } else {
        SystemLog::write(1002, QStringLiteral("Could not read %1 from the keychain: %2").arg(key, job->errorString()));
    }
    job->deleteLater();
    return status;
}

void KeychainSecretStore::write(const QString &app, const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName(app));
    job->setKey(key);
    job->setTextData(value);
    ++mPending;
    QObject::connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *j) {
        --mPending;
        if (j->error() != QKeychain::NoError)
            SystemLog::write(1003, QStringLiteral("Could not store %1 in the keychain: %2. The value is kept for this run only")
                                       .arg(key, j->errorString()));
    });
    job->start();
}

void KeychainSecretStore::remove(const QString &app, const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName(app));
    job->setKey(key);
    ++mPending;
    QObject::connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *j) {
        --mPending;
        if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound)
            SystemLog::write(1003, QStringLiteral("Could not remove %1 from the keychain: %2").arg(key, j->errorString()));
    });
    job->start();
}

void KeychainSecretStore::flush(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    while (mPending > 0 && clock.elapsed() < timeoutMs) {
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

SecretStore::ReadStatus MemorySecretStore::read(const QString &app, const QString &key, QString *value, int)
{
    if (failReads)
        return ReadStatus::Failed;
    auto it = entries.constFind(app + QLatin1Char('/') + key);
    if (it == entries.constEnd())
        return ReadStatus::NotFound;
    *value = it.value();
    return ReadStatus::Found;
}

void MemorySecretStore::write(const QString &app, const QString &key, const QString &value)
{
    ++writeCount;
    if (failWrites) {
        SystemLog::write(1003, QStringLiteral("Could not store %1 in the keychain: refused. The value is kept for this run only").arg(key));
        return;
    }
    entries.insert(app + QLatin1Char('/') + key, value);
}

void MemorySecretStore::remove(const QString &app, const QString &key)
{
    ++writeCount;
    if (failWrites)
        return;
    entries.remove(app + QLatin1Char('/') + key);
}
