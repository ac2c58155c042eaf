/*
 * Wall-clock seconds with a millisecond fraction, plus an offset that tests set and that starts at
 * zero.
 */
#include "Clock.h"

#include <QDateTime>

namespace {
double gOffset = 0.0;
}

double Clock::now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 + gOffset;
}

void Clock::setOffsetForTests(double seconds) { gOffset = seconds; }
double Clock::offsetForTests() { return gOffset; }
