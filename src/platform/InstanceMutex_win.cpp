#include <string>
#include <windows.h>

namespace InstanceMutexNative {

void *create(const std::wstring &name)
{
    return CreateMutexW(nullptr, FALSE, name.c_str());
}

bool tryTake(void *handle)
{
    if (!handle)
        return false;
    DWORD r = WaitForSingleObject(static_cast<HANDLE>(handle), 0);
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
