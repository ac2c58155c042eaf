/*
 * Keeps the native handle and whether this object holds the lock, so tryLock() and unlock() reach
 * the native layer only when that state changes, and the destructor releases before it closes.
 */
#include "InstanceMutex.h"

#include "InstanceMutex_native.h"

struct InstanceMutex::Impl {
    void *handle = nullptr;
    QString problem;
    bool held = false;
};

InstanceMutex::InstanceMutex(const QString &name) : d(new Impl)
{
    std::wstring problem;
    d->handle = InstanceMutexNative::create(name.toStdWString(), &problem);
    // A null handle leaves its reason here, and tryTake() then fails on it.
    d->problem = QString::fromStdWString(problem);
}

InstanceMutex::~InstanceMutex()
{
    unlock();
    InstanceMutexNative::close(d->handle);
}

bool InstanceMutex::tryLock()
{
    if (d->held)
        return true;
    d->held = InstanceMutexNative::tryTake(d->handle);
    return d->held;
}

void InstanceMutex::unlock()
{
    if (d->held) {
        InstanceMutexNative::release(d->handle);
        d->held = false;
    }
}

bool InstanceMutex::isLocked() const { return d->held; }

QString InstanceMutex::problem() const { return d->problem; }
