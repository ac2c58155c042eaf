#include "KeyState_native.h"

#include <windows.h>

namespace {
int virtualKeyFor(int key)
{
    switch (key) {
    case KeyStateNative::Escape:
        return VK_ESCAPE;
    case KeyStateNative::RightArrow:
        return VK_RIGHT;
    default:
        return 0;
    }
}
} // namespace

// Windows keeps the state of every key itself; nothing to track.
void KeyStateNative::startTracking() {}

// The high bit: down now; the low bit: pressed since the last call.
bool KeyStateNative::isDown(int key)
{
    int vk = virtualKeyFor(key);
    if (vk == 0)
        return false;
    return (GetAsyncKeyState(vk) & 0x8001) != 0;
}

// A call clears the "pressed since the last call" bit.
void KeyStateNative::forgetPresses()
{
    GetAsyncKeyState(virtualKeyFor(KeyStateNative::Escape));
    GetAsyncKeyState(virtualKeyFor(KeyStateNative::RightArrow));
}
