#include "InstanceMutex.h"

#ifdef _WIN32
struct InstanceMutex::Impl {
    void *handle = nullptr;
    int depth = 0;
};

InstanceMutex::InstanceMutex(const QString &name) : d(new Impl)
{
    d->handle = InstanceMutexNative::create(L"Local\\" + name.toStdWString());
}

InstanceMutex::~InstanceMutex()
{
    unlock();
    InstanceMutexNative::close(d->handle);
}

bool InstanceMutex::tryLock()
{
    if (d->depth > 0)
        return true;
    if (!InstanceMutexNative::tryTake(d->handle))
        return false;
    d->depth = 1;
    return true;
}

void InstanceMutex::unlock()
{
    if (d->depth > 0) {
        InstanceMutexNative::release(d->handle);
        d->depth = 0;
    }
}

bool InstanceMutex::isLocked() const { return d->depth > 0; }

QString InstanceMutex::problem() const
{
    return d->handle ? QString() : QStringLiteral("the lock that keeps it to one copy cannot be made");
}
#endif
