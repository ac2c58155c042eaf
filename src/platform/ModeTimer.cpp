/*
 * Drives a precise QTimer whose single-shot flag follows the mode; fire() sets Single back to Off
 * before emitting action(), so handlers read Off.
 */
#include "ModeTimer.h"

ModeTimer::ModeTimer(QObject *parent, int periodMs, Mode mode)
    : QObject(parent), mPeriod(periodMs)
{
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, &ModeTimer::fire);
    setMode(mode);
}

void ModeTimer::setMode(Mode mode)
{
    mMode = mode;
    if (mode == Off) {
        mTimer.stop();
        return;
    }
    mTimer.setSingleShot(mode == Single);
    mTimer.start(mPeriod);
}

void ModeTimer::setPeriod(int ms)
{
    // A negative period becomes 0; a running count restarts with the new period.
    mPeriod = ms < 0 ? 0 : ms;
    if (mTimer.isActive())
        mTimer.start(mPeriod);
}

void ModeTimer::fire()
{
    if (mMode == Single)
        mMode = Off;
    emit action();
}
