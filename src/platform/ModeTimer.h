#pragma once

#include <QObject>
#include <QTimer>

// A timer with the three modes the windows use: Off, Single (fires once, then
// turns itself Off) and Multiple (repeats). Setting Single or Multiple while
// the timer counts restarts the count.
class ModeTimer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Single = 1, Multiple = 2 };

    explicit ModeTimer(QObject *parent = nullptr, int periodMs = 1000, Mode mode = Off);

    Mode mode() const { return mMode; }
    void setMode(Mode mode);
    int period() const { return mPeriod; }
    void setPeriod(int ms);
    bool isCounting() const { return mTimer.isActive(); }

signals:
    void action();

private:
    void fire();

    QTimer mTimer;
    Mode mMode = Off;
    int mPeriod = 1000;
};
