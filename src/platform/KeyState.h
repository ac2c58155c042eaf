#pragma once

// The state of a key, read by polling rather than from key events (the
// backdrop window polls Escape and Right arrow every 30 ms).
namespace KeyState {
// Key codes as the playback code names them.
enum Key { Escape = 0x35, RightArrow = 0x7C };

// True while the key is held down, and true once after a press that was let
// go again since the last read: a tap shorter than the polling period counts,
// exactly once.
bool AsyncKeyDown(Key key);

// Starts tracking the keys (on Linux: an application-wide event filter) and
// forgets presses made before: a window that polls calls it when it is
// created, so a press before its first poll counts and one made before the
// window existed (an Escape in a dialog of the main window) does not.
void startTracking();
} // namespace KeyState

// Platform half (KeyState_unix.cpp / KeyState_win.cpp), plain C++.
namespace KeyStateNative {
// Down now, or pressed since the last call for this key.
bool isDown(int key);
// Idempotent.
void startTracking();
void forgetPresses();
} // namespace KeyStateNative
