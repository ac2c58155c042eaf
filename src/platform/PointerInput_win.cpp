#include "PointerInput_native.h"

#include <windows.h>

namespace {
using MouseEventFunction = void(WINAPI *)(DWORD, DWORD, DWORD, DWORD, ULONG_PTR);
using SetCursorPosFunction = BOOL(WINAPI *)(int, int);

// One function of user32, found by name now.
template <class Function>
Function user32Function(const char *name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32)
        user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(user32, name)));
}
} // namespace

bool PointerInputNative::click(long long x, long long y, double widthPoints, double heightPoints)
{
    auto mouseEvent = user32Function<MouseEventFunction>("mouse_event");
    if (!mouseEvent)
        return false;
    const MouseEvent event = absoluteLeftClick(x, y, widthPoints, heightPoints);
    mouseEvent(static_cast<DWORD>(event.flags), static_cast<DWORD>(event.dx), static_cast<DWORD>(event.dy),
               static_cast<DWORD>(event.data), static_cast<ULONG_PTR>(event.extra));
    return true;
}

bool PointerInputNative::moveTo(long long x, long long y)
{
    auto setCursorPos = user32Function<SetCursorPosFunction>("SetCursorPos");
    if (!setCursorPos)
        return false;
    return setCursorPos(static_cast<int>(x), static_cast<int>(y)) != FALSE;
}
