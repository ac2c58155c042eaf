#pragma once

#include <QString>
#include <memory>

// A named lock between processes, taken without waiting. Re-entrant for its
// owner: a second tryLock() by the owning copy succeeds again. Scoped to the
// current user (session): on Linux a lock file in the user's runtime folder
// (RuntimeFolder.h), never in the shared temp folder.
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
    // Why this lock can never be taken (no private folder for it); empty
    // when it can. tryLock() fails while this is set.
    QString problem() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

