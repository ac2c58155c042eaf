/*
 * Keeps secrets in the system keychain through QtKeychain jobs, each answered asynchronously.
 * write() stores a value as one entry, or as numbered parts followed by a header entry. read()
 * walks a chain of job callbacks (head, then the old bare-key entry or each part) that share one
 * Read record. mParts records how many parts this process believes are stored, and mChanges counts
 * writes and removals per entry so that an earlier read can tell it was overtaken. Every write or
 * removal job is counted from its start to its answer, and settled() fires when that count returns
 * to zero.
 */
#include "SecretStore.h"

#include <QCryptographicHash>
#include <QPointer>
#include <qt6keychain/keychain.h>

#include "SystemLog.h"

namespace {
// Set only by setInstance(); while it is null, instance() hands out the keychain store.
SecretStore *gInstance = nullptr;

// The own entry of a long secret: this, the number of parts, ":" and the check.
const QString kPartsHeader = QStringLiteral("ktv-parts:");

QString checkOf(const QString &secret)
{
    // The first 16 hex digits of the SHA-256 of the UTF-8 bytes. Reads compare it with the header
    // to catch parts that do not belong together.
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The number of parts a header "ktv-parts:<count>:<check>" names; 0 for
// anything else.
int partsCount(const QString &head)
{
    if (!head.startsWith(kPartsHeader))
        return 0;
    // Example: "ktv-parts:3:1a2b" splits into "3" and the check, giving 3. "ktv-parts:3" (one
    // field), "ktv-parts:0:x" or a count above kMaxParts all give 0.
    const QStringList fields = head.mid(kPartsHeader.size()).split(QLatin1Char(':'));
    bool countRead = false;
    const int count = fields.size() == 2 ? fields.at(0).toInt(&countRead) : 0;
    return countRead && count >= 1 && count <= KeychainSecretStore::kMaxParts ? count : 0;
}
} // namespace

SecretStore &SecretStore::instance()
{
    if (gInstance)
        return *gInstance;
    // Created on first use when no other store is installed, and kept for the rest of the run.
    static KeychainSecretStore keychain;
    return keychain;
}

void SecretStore::setInstance(SecretStore *store) { gInstance = store; }

void SecretStore::writeEnded()
{
    Q_ASSERT(mPending > 0);
    if (--mPending == 0)
        emit settled();
}

QString KeychainSecretStore::entryKey(const QString &app, const QString &key) { return app + QLatin1Char('/') + key; }

QString KeychainSecretStore::partKey(const QString &app, const QString &key, int n)
{
    return entryKey(app, key) + QLatin1Char('/') + QString::number(n);
}

QStringList KeychainSecretStore::split(const QString &secret)
{
    QStringList parts;
    for (qsizetype at = 0; at < secret.size();) {
        // Example: 1700 code units give parts of 800, 800 and 100. When a part's 800th unit is a
        // high surrogate and more text follows, the part ends one unit earlier so the pair moves
        // whole into the next part.
        qsizetype length = qMin<qsizetype>(kPartLength, secret.size() - at);
        if (at + length < secret.size() && secret.at(at + length - 1).isHighSurrogate())
            --length;
        parts << secret.mid(at, length);
        at += length;
    }
    return parts;
}

// The state one read carries through its chain of keychain callbacks. Each lambda holds the
// shared_ptr, so the record lives until the last callback.
struct KeychainSecretStore::Read {
    QString app, key, entry;
    quint64 changes = 0; // mChanges of the entry when the read began
    QPointer<QObject> context;
    ReadCallback done;

    void answer(ReadStatus status, const QString &value = QString()) const
    {
        // Destroying context nulls the QPointer, so the answer is dropped instead of being
        // delivered to a dead receiver.
        if (context)
            done(status, value);
    }
};

void KeychainSecretStore::read(const QString &app, const QString &key, QObject *context, ReadCallback done)
{
    auto r = std::make_shared<Read>();
    r->app = app;
    r->key = key;
    r->entry = entryKey(app, key);
    // Snapshot of the change counter; any write() or remove() of the same entry before the chain
    // ends makes overtaken() true.
    r->changes = mChanges.value(r->entry);
    r->context = context;
    r->done = std::move(done);
    readHead(r);
}

bool KeychainSecretStore::overtaken(const Read &r) const { return mChanges.value(r.entry) != r.changes; }

void KeychainSecretStore::readHead(const std::shared_ptr<Read> &r)
{
    readEntry(r->app, r->entry, [this, r](ReadStatus status, const QString &head) {
        const int count = status == ReadStatus::Found ? partsCount(head) : 0;
        if (overtaken(*r)) {
            // Parts of what was stored that the newer write does not know of still go.
            for (int n = mParts.value(r->entry, 0) + 1; n <= count; ++n)
                removeEntry(r->app, partKey(r->app, r->key, n));
            r->answer(ReadStatus::Failed);
        } else if (status == ReadStatus::NotFound) {
            readOldEntry(r);
        } else if (status != ReadStatus::Found) {
            r->answer(status);
        } else if (!head.startsWith(kPartsHeader)) {
            mParts.insert(r->entry, 0);
            r->answer(ReadStatus::Found, head);
        } else if (count == 0) {
            SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The keychain entry %1 is not in a known form").arg(r->entry));
            r->answer(ReadStatus::NotFound);
        } else {
            mParts.insert(r->entry, count);
            // section(':', 2) is the check that follows "ktv-parts:<count>:".
            readPart(r, 1, count, head.section(QLatin1Char(':'), 2), QString());
        }
    });
}

void KeychainSecretStore::readOldEntry(const std::shared_ptr<Read> &r)
{
    // Stored by an earlier version under the bare key: moved to the
    // program's own entries, then the old one goes.
    readEntry(r->app, r->key, [this, r](ReadStatus status, const QString &value) {
        if (status == ReadStatus::Found) {
            // When a newer value was stored meanwhile, only the old entry goes.
            const bool moved = !overtaken(*r);
            if (moved)
                write(r->app, r->key, value);
            removeEntry(r->app, r->key);
            r->answer(moved ? ReadStatus::Found : ReadStatus::Failed, moved ? value : QString());
        } else {
            r->answer(overtaken(*r) ? ReadStatus::Failed : status);
        }
    });
}

void KeychainSecretStore::readPart(const std::shared_ptr<Read> &r, int n, int count, const QString &check,
                                   const QString &whole)
{
    // Each part is requested from the previous part's answer. whole carries the text gathered so
    // far, and the check is compared only after the last part.
    const auto next = [this, r, n, count, check, whole](ReadStatus status, const QString &part) {
        if (overtaken(*r)) {
            r->answer(ReadStatus::Failed);
        } else if (status != ReadStatus::Found) {
            if (status == ReadStatus::NotFound)
                SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The keychain entry %1 lacks part %2").arg(r->entry).arg(n));
            r->answer(status);
        } else if (n < count) {
            readPart(r, n + 1, count, check, whole + part);
        } else if (checkOf(whole + part) != check) {
            // Parts of two different secrets (a write cut off half-way).
            SystemLog::write(SystemLog::Level::Warning, QStringLiteral("The parts of the keychain entry %1 do not belong together").arg(r->entry));
            r->answer(ReadStatus::NotFound);
        } else {
            r->answer(ReadStatus::Found, whole + part);
        }
    };
    readEntry(r->app, partKey(r->app, r->key, n), next);
}

void KeychainSecretStore::write(const QString &app, const QString &key, const QString &value)
{
    const QString entry = entryKey(app, key);
    // Done first, so any read already in flight sees the change and answers Failed.
    changed(entry);
    const int before = mParts.value(entry, 0);
    int count = 0;
    // A value of exactly 800 units fits one entry; 801 units become parts of 800 and 1 with the
    // header "ktv-parts:2:<check>".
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
    // Removes parts left from a longer earlier value: 3 before and 1 now removes parts 2 and 3,
    // and a single-entry value (count 0) removes them all.
    for (int n = count + 1; n <= before; ++n)
        removeEntry(app, partKey(app, key, n));
    mParts.insert(entry, count);
}

void KeychainSecretStore::remove(const QString &app, const QString &key)
{
    const QString entry = entryKey(app, key);
    changed(entry);
    removeEntry(app, entry);
    // Only parts recorded in mParts by this process's earlier reads and writes are removed.
    for (int n = 1; n <= mParts.value(entry, 0); ++n)
        removeEntry(app, partKey(app, key, n));
    mParts.remove(entry);
}

void KeychainSecretStore::readEntry(const QString &service, const QString &key,
                                    std::function<void(ReadStatus, const QString &)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [key, done = std::move(done)](QKeychain::Job *finished) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // Sorts the job's answer into Found, NotFound (the entry is absent) or Failed (any other
        // keychain error, logged under the entry's key only).
        if (read->error() == QKeychain::NoError) {
            done(ReadStatus::Found, read->textData());
        } else if (read->error() == QKeychain::EntryNotFound) {
            done(ReadStatus::NotFound, QString());
        } else {
            SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Could not read %1 from the keychain: %2").arg(key, read->errorString()));
            done(ReadStatus::Failed, QString());
        }
    });
    job->start();
}

void KeychainSecretStore::writeEntry(const QString &service, const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(value);
    // Counted before the job starts and released in its finished handler, so pendingWrites() spans
    // the whole job.
    writeStarted();
    connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *j) {
        if (j->error() != QKeychain::NoError)
            SystemLog::write(SystemLog::Level::Error, QStringLiteral("Could not store %1 in the keychain: %2. The value is kept for this run only")
                                       .arg(key, j->errorString()));
        writeEnded();
    });
    job->start();
}

void KeychainSecretStore::removeEntry(const QString &service, const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    writeStarted();
    connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *j) {
        // A removal that finds no entry already has the wanted result, so EntryNotFound is not
        // logged.
        if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound)
            SystemLog::write(SystemLog::Level::Error, QStringLiteral("Could not remove %1 from the keychain: %2").arg(key, j->errorString()));
        writeEnded();
    });
    job->start();
}
