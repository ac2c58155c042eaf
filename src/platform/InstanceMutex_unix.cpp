#include "InstanceMutex.h"

#include <QDir>
#include <QLockFile>
#include <unistd.h>

struct InstanceMutex::Impl {
    explicit Impl(const QString &path) : lock(path) {}
    QLockFile lock;
    bool held = false;
};

InstanceMutex::InstanceMutex(const QString &name)
{
    // One lock per user: the same name for every copy this user starts.
    QString file = QStringLiteral("%1-%2.lock").arg(name).arg(getuid());
    d.reset(new Impl(QDir(QDir::tempPath()).filePath(file)));
    d->lock.setStaleLockTime(0); // a lock left by a dead process is taken over
}

InstanceMutex::~InstanceMutex() { unlock(); }

bool InstanceMutex::tryLock()
{
    if (d->held)
        return true;
    d->held = d->lock.tryLock(0);
    return d->held;
}

void InstanceMutex::unlock()
{
    if (d->held) {
        d->lock.unlock();
        d->held = false;
    }
}

bool InstanceMutex::isLocked() const { return d->held; }
