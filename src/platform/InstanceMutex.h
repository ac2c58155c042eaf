#pragma once

#include <QString>
#include <memory>

// A named lock between processes, taken without waiting. Re-entrant for its
// owner: a second tryLock() by the owning copy succeeds again. Scoped to the
// current user (session).
class InstanceMutex
{
public:
    explicit InstanceMutex(const QString &name);
    ~InstanceMutex();
    InstanceMutex(const InstanceMutex &) = delete;
    InstanceMutex &operator=(const InstanceMutex &) = delete;

    bool tryLock();
    void unlock();
    bool isLocked() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Windows half (InstanceMutex_win.cpp): plain Win32 behind plain C++.
namespace InstanceMutexNative {
void *create(const std::wstring &name);
bool tryTake(void *handle);
void release(void *handle);
void close(void *handle);
} // namespace InstanceMutexNative
