#pragma once

// The state of a key, read by polling rather than from key events (the
// backdrop window polls Escape and Right arrow every 30 ms).
#include "KeyState_native.h"

namespace KeyState {
// Key codes as the playback code names them.
enum Key { Escape = KeyStateNative::Escape, RightArrow = KeyStateNative::RightArrow };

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

