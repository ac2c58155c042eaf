#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/SecretStore.h"

// Secrets held in memory, under "<app>/<key>". By default every read answers
// at once and every write and removal is done at once. failReads answers
// Failed, failWrites refuses every change (logged as the keychain's refusal).
// holdReads keeps the answers back until answerReads() (a keychain that is
// slow or never answers); holdWrites keeps the changes pending until
// finishWrites() (a keychain that takes its time), as pendingWrites() tells.
class MemorySecretStore : public SecretStore
{
    Q_OBJECT
public:
    void read(const QString &app, const QString &key, QObject *context, ReadCallback done) override;
    void write(const QString &app, const QString &key, const QString &value) override;
    void remove(const QString &app, const QString &key) override;

    // Answers the reads held so far, in the order they came, with what the
    // entries hold now.
    void answerReads();
    int heldReads() const { return int(mHeldReads.size()); }
    // Does the changes held so far, in the order they came.
    void finishWrites();
    // Back to answering and changing at once, with no entries; held reads
    // are dropped, held changes done first.
    void reset();

    QHash<QString, QString> entries;
    bool failWrites = false;
    bool failReads = false;
    bool holdReads = false;
    bool holdWrites = false;

private:
    struct HeldRead {
        QString entry;
        QPointer<QObject> context;
        ReadCallback done;
    };
    void answer(const HeldRead &read) const;
    // refusal: what is logged when failWrites refuses the change.
    void change(const QString &refusal, const std::function<void()> &apply);

    QList<HeldRead> mHeldReads;
    QList<std::function<void()>> mHeldWrites;
};
