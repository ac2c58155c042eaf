#include "KeyState.h"

#include <windows.h>

namespace {
int virtualKeyFor(int key)
{
    switch (key) {
    case KeyState::Escape:
        return VK_ESCAPE;
    case KeyState::RightArrow:
        return VK_RIGHT;
    default:
        return 0;
    }
}
} // namespace

// Windows keeps the state of every key itself; nothing to track.
void KeyStateNative::startTracking() {}

bool KeyStateNative::isDown(int key)
{
    int vk = virtualKeyFor(key);
    if (vk == 0)
        return false;
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}
