#pragma once

// Real key presses and clicks for another program on the same X display: an
// event sent to the window that has the keyboard (keys) or to a window found
// by its title (clicks), as the X server would deliver it. libxcb is loaded
// at run time so the tests need no extra link step.
namespace XKeys {
enum Key { Escape, Right };
bool available();
bool press(Key key);
bool release(Key key);
// A left click into the top-level window of that title, at a point given
// from its bottom-right corner (in the window's pixels).
bool clickFromBottomRight(const char *windowTitle, int fromRight, int fromBottom);
} // namespace XKeys
