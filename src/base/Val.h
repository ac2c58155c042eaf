#pragma once

#include <QString>

// The numeric value of a text as the playlist reads its cells: the decimal
// number the text starts with (blanks before it are skipped), 0 when the
// text is empty or does not start with a number. "55.9" gives 55.9, "1.0"
// gives 1, "7abc" gives 7, "abc" gives 0.
double Val(const QString &text);

// Val truncated toward zero and limited to the range of int: "55.9" gives 55,
// "-3.7" gives -3.
int ValInt(const QString &text);

// Whether the whole text is one decimal number as Val reads it (blanks
// around it allowed): "55", " -3 ", "1.5", "2e3" are; "", "55%", "abc",
// "PLAYING" are not.
bool IsNumeric(const QString &text);
