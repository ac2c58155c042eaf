#pragma once

// Wall-clock time in seconds since 1970, with fraction. Tests may shift it to
// exercise rules of the form "later than start + 10 seconds" without waiting.
namespace Clock {
double now();
void setOffsetForTests(double seconds);
double offsetForTests();
} // namespace Clock
