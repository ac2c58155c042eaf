#pragma once

// Platform half of InstanceMutex, plain C++: a named mutex of the session on
// Windows (InstanceMutex_win.cpp), a lock file in the user's runtime folder
// elsewhere (InstanceMutex_unix.cpp). A handle is opaque to the caller.
#include <string>

namespace InstanceMutexNative {
// The lock of that name, not yet taken; null, with the reason in *problem,
// when it can never be taken.
void *create(const std::wstring &name, std::wstring *problem);
// Takes the lock without waiting; false when another process holds it or the
// handle is null.
bool tryTake(void *handle);
void release(void *handle);
// Frees the handle; null is ignored.
void close(void *handle);
} // namespace InstanceMutexNative
