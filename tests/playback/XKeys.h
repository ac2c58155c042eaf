#pragma once

// Real key presses for another program on the same X display: a key event
// sent to the window that has the keyboard, as the X server would deliver
// it. libxcb is loaded at run time so the tests need no extra link step.
namespace XKeys {
enum Key { Escape, Right };
bool available();
bool press(Key key);
bool release(Key key);
} // namespace XKeys
