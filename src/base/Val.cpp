/*
 * Parses the decimal number at the start of a text, after spaces or tabs: an optional sign, digits
 * with an optional fraction, and an optional exponent. Val ignores whatever follows the number and
 * gives 0 when there is none or it is not finite. IsNumeric also requires that only blanks follow.
 * ValInt truncates toward zero and clamps to the int range.
 */
#include "Val.h"

#include <cmath>
#include <limits>

namespace {
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Where the decimal number at the start of the text (after blanks) begins and
// ends; false when the text does not start with one.
bool leadingNumber(const QString &text, int *numberStart, int *numberEnd)
{
    const int n = text.size();
    int i = 0;
    while (i < n && isBlank(text.at(i)))
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && isDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        int j = i + 1;
        int fraction = 0;
        while (j < n && isDigit(text.at(j))) {
            ++j;
            ++fraction;
        }
        // A lone "." or "-." has no digits and is rejected, while "5." and ".5" both count, with
        // the dot taken in.
        if (digits + fraction > 0) {
            digits += fraction;
            i = j;
        }
    }
    if (digits == 0)
        return false;
    // An exponent counts only when digits follow it ("2e" is 2).
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(text.at(j))) {
            while (j < n && isDigit(text.at(j)))
                ++j;
            i = j;
        }
    }
    *numberStart = start;
    *numberEnd = i;
    return true;
}
} // namespace

double Val(const QString &text)
{
    int start = 0, end = 0;
    if (!leadingNumber(text, &start, &end))
        return 0.0;
    bool ok = false;
    const double value = QStringView(text).mid(start, end - start).toDouble(&ok);
    // An exponent too large, such as "1e999", fails the parse or comes out infinite, and gives 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

bool IsNumeric(const QString &text)
{
    int start = 0, end = 0;
    if (!leadingNumber(text, &start, &end))
        return false;
    // "12  " is numeric, but "12a" is not.
    while (end < text.size() && isBlank(text.at(end)))
        ++end;
    return end == text.size();
}

int ValInt(const QString &text)
{
    const double value = std::trunc(Val(text));
    // "3e9" clamps to the int maximum, and "-2.7" truncates to -2.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}
