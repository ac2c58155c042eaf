#pragma once

// Moves a test program onto an X display of its own before it connects to
// one: a fresh Xvfb whose only windows are the test's (and the programs it
// starts). Tests that read the screen or depend on which window has the
// keyboard use it, so suites running side by side on the shared display
// cannot cover their windows or take their keys. Without Xvfb the test stays
// on the display it was given.
namespace OwnDisplay {
// Call first in main(); returns false (and says why) when it stays put.
bool start(int width = 1920, int height = 1080);
// Ends the private display (also done at exit).
void stop();
} // namespace OwnDisplay
