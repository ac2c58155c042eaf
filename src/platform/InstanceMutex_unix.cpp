#include "InstanceMutex.h"

#include <QLockFile>

#include "RuntimeFolder.h"

struct InstanceMutex::Impl {
    std::unique_ptr<QLockFile> lock;
    QString problem;
    bool held = false;
};

InstanceMutex::InstanceMutex(const QString &name) : d(new Impl)
{
    // One lock per user, found by every copy this user starts whatever its
    // temp folder, and in a folder no other user can write to.
    const QString folder = RuntimeFolder::path(&d->problem);
    if (folder.isEmpty())
        return;
    d->lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    d->lock->setStaleLockTime(0); // a lock left by a dead process is taken over
}

InstanceMutex::~InstanceMutex() { unlock(); }

bool InstanceMutex::tryLock()
{
    if (d->held)
        return true;
    d->held = d->lock && d->lock->tryLock(0);
    return d->held;
}

void InstanceMutex::unlock()
{
    if (d->held) {
        d->lock->unlock();
        d->held = false;
    }
}

bool InstanceMutex::isLocked() const { return d->held; }

QString InstanceMutex::problem() const { return d->problem; }
