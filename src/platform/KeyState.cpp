/*
 * Reading starts tracking when needed; startTracking() also clears presses made before it.
 */
#include "KeyState.h"

#include "KeyState_native.h"

bool KeyState::AsyncKeyDown(Key key)
{
    KeyStateNative::startTracking();
    return KeyStateNative::isDown(int(key));
}

void KeyState::startTracking()
{
    KeyStateNative::startTracking();
    KeyStateNative::forgetPresses();
}
