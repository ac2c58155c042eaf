#pragma once

#include <QProcess>
#include <QRect>
#include <QString>

// An X server of its own (Xvfb) for a test that gives input as a person
// would: its clicks and keys reach only the program under test, even when
// the test is run by hand on a desktop.
class PrivateDisplay
{
public:
    ~PrivateDisplay();
    // Starts a 1920 x 1080 screen; false where Xvfb cannot start.
    bool start();
    QString name() const { return mName; } // ":N"
    static QRect screen() { return QRect(0, 0, 1920, 1080); }

private:
    QProcess mServer;
    QString mName;
};
