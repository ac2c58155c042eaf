#pragma once

#include <QProcess>
#include <QRect>
#include <QString>

// A second X server (Xvfb) for the real program a test starts, where a
// test needs a fresh screen for it: nothing on it but that program's
// windows, at places reckoned from a screen of known size, and its clicks
// and keys reach only that program, even when the test is run by hand on a
// desktop. Every other test uses the display CTest gives each test program
// (scripts/with-display.sh).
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
