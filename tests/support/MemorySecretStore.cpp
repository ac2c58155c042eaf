/*
 * Stands in for the system keychain: entries live in a hash keyed "<app>/<key>", and each read or
 * change is handled at once or queued by the hold flags until answerReads() or finishWrites(). The
 * failure flags are checked when a queued item is finally handled, not when it is queued. Every
 * change is bracketed by writeStarted() and writeEnded(), whether it is applied or refused.
 */
#include "MemorySecretStore.h"

#include <utility>

#include "platform/SystemLog.h"

void MemorySecretStore::read(const QString &app, const QString &key, QObject *context, ReadCallback done)
{
    HeldRead read{app + QLatin1Char('/') + key, context, std::move(done)};
    // A held read keeps its own copy of the callback and a guarded pointer to the context.
    if (holdReads)
        mHeldReads << read;
    else
        answer(read);
}

void MemorySecretStore::answer(const HeldRead &read) const
{
    // A read whose context was destroyed in the meantime gets no answer at all.
    if (!read.context)
        return;
    if (failReads) {
        read.done(ReadStatus::Failed, QString());
        return;
    }
    const auto it = entries.constFind(read.entry);
    if (it == entries.constEnd())
        read.done(ReadStatus::NotFound, QString());
    else
        read.done(ReadStatus::Found, it.value());
}

void MemorySecretStore::answerReads()
{
    // The queue is swapped out first, so reads issued from inside a callback wait for the next
    // call.
    const QList<HeldRead> reads = std::exchange(mHeldReads, {});
    for (const HeldRead &read : reads)
        answer(read);
}

void MemorySecretStore::write(const QString &app, const QString &key, const QString &value)
{
    const QString entry = app + QLatin1Char('/') + key;
    change(QStringLiteral("Could not store %1 in the keychain: refused. The value is kept for this run only").arg(key),
           [this, entry, value] { entries.insert(entry, value); });
}

void MemorySecretStore::remove(const QString &app, const QString &key)
{
    const QString entry = app + QLatin1Char('/') + key;
    change(QStringLiteral("Could not remove %1 from the keychain: refused").arg(key), [this, entry] { entries.remove(entry); });
}

void MemorySecretStore::change(const QString &refusal, const std::function<void()> &apply)
{
    writeStarted();
    // Captures entry and value by copy, so a held change keeps its own data until it runs.
    const auto finish = [this, refusal, apply] {
        if (failWrites)
            SystemLog::write(SystemLog::Level::Error, refusal);
        else
            apply();
        writeEnded();
    };
    if (holdWrites)
        mHeldWrites << finish;
    else
        finish();
}

void MemorySecretStore::finishWrites()
{
    const QList<std::function<void()>> writes = std::exchange(mHeldWrites, {});
    for (const auto &finish : writes)
        finish();
}

void MemorySecretStore::reset()
{
    // The flags are cleared before the held changes run, so those changes are applied rather than
    // refused, and the clear that follows wipes what they wrote.
    holdReads = holdWrites = failReads = failWrites = false;
    mHeldReads.clear();
    finishWrites();
    entries.clear();
}
