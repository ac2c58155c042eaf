#include "InstanceMutex_native.h"

#include <QLockFile>
#include <QString>

#include "RuntimeFolder.h"

namespace InstanceMutexNative {

void *create(const std::wstring &name, std::wstring *problem)
{
    // One lock per user, found by every copy this user starts whatever its
    // temp folder, and in a folder no other user can write to.
    QString why;
    const QString folder = RuntimeFolder::path(&why);
    if (folder.isEmpty()) {
        if (problem)
            *problem = why.toStdWString();
        return nullptr;
    }
    auto *lock = new QLockFile(folder + QLatin1Char('/') + QString::fromStdWString(name) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // a lock left by a dead process is taken over
    return lock;
}

bool tryTake(void *handle)
{
    return handle && static_cast<QLockFile *>(handle)->tryLock(0);
}

void release(void *handle)
{
    if (handle)
        static_cast<QLockFile *>(handle)->unlock();
}

void close(void *handle) { delete static_cast<QLockFile *>(handle); }

} // namespace InstanceMutexNative
