#include "SecretStore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "SystemLog.h"

namespace {
SecretStore *gInstance = nullptr;

// The own entry of a long secret: this, the number of parts, ":" and the check.
const QString kPartsHeader = QStringLiteral("ktv-parts:");

QString checkOf(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}
} // namespace

SecretStore &SecretStore::instance()
{
    if (gInstance)
        return *gInstance;
    static KeychainSecretStore keychain;
    return keychain;
}

void SecretStore::setInstance(SecretStore *store) { gInstance = store; }

QString KeychainSecretStore::entryKey(const QString &app, const QString &key) { return app + QLatin1Char('/') + key; }

QString KeychainSecretStore::partKey(const QString &app, const QString &key, int n)
{
    return entryKey(app, key) + QLatin1Char('/') + QString::number(n);
}

QStringList KeychainSecretStore::split(const QString &secret)
{
    QStringList parts;
    for (qsizetype at = 0; at < secret.size();) {
        qsizetype length = qMin<qsizetype>(kPartLength, secret.size() - at);
        if (at + length < secret.size() && secret.at(at + length - 1).isHighSurrogate())
            --length;
        parts << secret.mid(at, length);
        at += length;
    }
    return parts;
}

SecretStore::ReadStatus KeychainSecretStore::read(const QString &app, const QString &key, QString *value,
                                                  int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QString entry = entryKey(app, key);
    QString head;
    ReadStatus status = readEntry(app, entry, &head, int(deadline.remainingTime()));
    if (status == ReadStatus::NotFound) {
        // Stored by an earlier version under the bare key: moved to the
        // program's own entries, then the old one goes.
        status = readEntry(app, key, &head, int(deadline.remainingTime()));
        if (status != ReadStatus::Found)
            return status;
        write(app, key, head);
        removeEntry(app, key);
        *value = head;
        return ReadStatus::Found;
    }
    if (status != ReadStatus::Found)
        return status;
    if (!head.startsWith(kPartsHeader)) {
        mParts.insert(entry, 0);
        *value = head;
        return ReadStatus::Found;
    }

    const QStringList fields = head.mid(kPartsHeader.size()).split(QLatin1Char(':'));
    bool countRead = false;
    const int count = fields.size() == 2 ? fields.at(0).toInt(&countRead) : 0;
    if (!countRead || count < 1 || count > kMaxParts) {
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The keychain entry %1 is not in a known form").arg(entry));
        return ReadStatus::NotFound;
    }
    mParts.insert(entry, count);
    QString whole;
    for (int n = 1; n <= count; ++n) {
        QString part;
        status = readEntry(app, partKey(app, key, n), &part, int(deadline.remainingTime()));
        if (status != ReadStatus::Found) {
            if (status == ReadStatus::NotFound)
                SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The keychain entry %1 lacks part %2").arg(entry).arg(n));
            return status;
        }
        whole += part;
    }
    if (checkOf(whole) != fields.at(1)) {
        // Parts of two different secrets (a write cut off half-way).
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The parts of the keychain entry %1 do not belong together").arg(entry));
        return ReadStatus::NotFound;
    }
    *value = whole;
    return ReadStatus::Found;
}

void KeychainSecretStore::write(const QString &app, const QString &key, const QString &value)
{
    const QString entry = entryKey(app, key);
    const int before = mParts.value(entry, 0);
    int count = 0;
    if (value.size() <= kPartLength && !value.startsWith(kPartsHeader)) {
        writeEntry(app, entry, value);
    } else {
        const QStringList parts = split(value);
        count = int(parts.size());
        for (int n = 1; n <= count; ++n)
            writeEntry(app, partKey(app, key, n), parts.at(n - 1));
        // Last, so that it points at parts already written.
        writeEntry(app, entry, kPartsHeader + QString::number(count) + QLatin1Char(':') + checkOf(value));
    }
    for (int n = count + 1; n <= before; ++n)
        removeEntry(app, partKey(app, key, n));
    mParts.insert(entry, count);
}

void KeychainSecretStore::remove(const QString &app, const QString &key)
{
    const QString entry = entryKey(app, key);
    removeEntry(app, entry);
    for (int n = 1; n <= mParts.value(entry, 0); ++n)
        removeEntry(app, partKey(app, key, n));
    mParts.remove(entry);
}

SecretStore::ReadStatus KeychainSecretStore::readEntry(const QString &service, const QString &key, QString *value,
                                                       int timeoutMs)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setAutoDelete(false);
    job->setKey(key);
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(qMax(0, timeoutMs), &loop, &QEventLoop::quit);
    job->start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    ReadStatus status = ReadStatus::Failed;
    if (!done) {
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The keychain did not answer when reading %1").arg(key));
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
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Could not read %1 from the keychain: %2").arg(key, job->errorString()));
    }
    job->deleteLater();
    return status;
}

void KeychainSecretStore::writeEntry(const QString &service, const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(value);
    ++mPending;
    QObject::connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *j) {
        --mPending;
        if (j->error() != QKeychain::NoError)
            SystemLog::write(SystemLog::Level::Error, QStringLiteral("Could not store %1 in the keychain: %2. The value is kept for this run only")
                                       .arg(key, j->errorString()));
    });
    job->start();
}

void KeychainSecretStore::removeEntry(const QString &service, const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    ++mPending;
    QObject::connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *j) {
        --mPending;
        if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound)
            SystemLog::write(SystemLog::Level::Error, QStringLiteral("Could not remove %1 from the keychain: %2").arg(key, j->errorString()));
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
        SystemLog::write(SystemLog::Level::Error, QStringLiteral("Could not store %1 in the keychain: refused. The value is kept for this run only").arg(key));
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
