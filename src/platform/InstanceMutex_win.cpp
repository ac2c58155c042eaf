/*
 * Backs the lock with a named Windows mutex in the session's Local namespace, taken by a wait that
 * does not block.
 */
#include "InstanceMutex_native.h"

#include <windows.h>

namespace InstanceMutexNative {

void *create(const std::wstring &name, std::wstring *problem)
{
    // "Local\": one lock per session, the user's own.
    HANDLE handle = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
    if (!handle && problem)
        *problem = L"the lock that keeps it to one copy cannot be made";
    return handle;
}

bool tryTake(void *handle)
{
    if (!handle)
        return false;
    DWORD r = WaitForSingleObject(static_cast<HANDLE>(handle), 0);
    // An abandoned mutex, left by a process that ended while holding it, now belongs to this
    // process, so it counts as taken.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void release(void *handle)
{
    if (handle)
        ReleaseMutex(static_cast<HANDLE>(handle));
}

void close(void *handle)
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

} // namespace InstanceMutexNative
