#pragma once

// Platform half of KeyState, plain C++: KeyState_unix.cpp keeps the state
// from the application's key events, KeyState_win.cpp asks Windows.
namespace KeyStateNative {
// Key codes as the playback code names them.
enum Key { Escape = 0x35, RightArrow = 0x7C };

// Down now, or pressed since the last call for this key.
bool isDown(int key);
// Idempotent.
void startTracking();
void forgetPresses();
} // namespace KeyStateNative
