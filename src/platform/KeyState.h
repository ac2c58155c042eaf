#pragma once

// The up/down state of a key at this moment, read by polling rather than from
// key events (the backdrop window polls Escape and Right arrow every 30 ms).
namespace KeyState {
// Key codes as the playback code names them.
enum Key { Escape = 0x35, RightArrow = 0x7C };

// True while the key is held down.
bool AsyncKeyDown(Key key);

// Starts tracking the keys (on Linux: an application-wide event filter).
// Idempotent; AsyncKeyDown calls it too, but a window that polls should call
// it when it is created so that no press before the first poll is missed.
void startTracking();
} // namespace KeyState

// Platform half (KeyState_unix.cpp / KeyState_win.cpp), plain C++.
namespace KeyStateNative {
bool isDown(int key);
void startTracking();
} // namespace KeyStateNative
