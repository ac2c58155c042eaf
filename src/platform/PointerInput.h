#pragma once

// The mouse pointer, driven by the program: moved, or one absolute left click
// at a point. Coordinates are device pixels of screen 0 (its size in points
// times its scale factor).
namespace PointerInput {
// Screen 0's size in points, read now; 0 x 0 without a screen.
double screen0Width();
double screen0Height();
// Screen 0's scale factor, read now; 1 without a screen.
double screen0ScaleFactor();

// One left click (press and release) at (x, y), the pointer moved there; the
// position is handed over normalised by screen 0's size in points, read now.
// False when the click could not be sent.
bool click(long long x, long long y);
// Moves the pointer to (x, y); false when it could not.
bool moveTo(long long x, long long y);
} // namespace PointerInput
