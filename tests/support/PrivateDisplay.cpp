/*
 * Runs an Xvfb server for the object's life. start() launches it with -displayfd 1 and reads back
 * the display number it prints. The destructor asks a running server to end and kills it only when
 * it has not ended within three seconds.
 */
#include "PrivateDisplay.h"

#include <QDeadlineTimer>

PrivateDisplay::~PrivateDisplay()
{
    if (mServer.state() != QProcess::NotRunning) {
        mServer.terminate();
        if (!mServer.waitForFinished(3000)) {
            mServer.kill();
            mServer.waitForFinished(3000);
        }
    }
}

bool PrivateDisplay::start()
{
    // Xvfb picks a free display number and writes it to its standard output.
    mServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!mServer.waitForStarted(30000))
        return false;
    QDeadlineTimer deadline(30000); // a bound for a loaded machine
    QByteArray out;
    // Reads until a whole line has come, since the number may arrive in pieces; a server that
    // exits before writing it ends the wait with false.
    while (!deadline.hasExpired() && !out.contains('\n')) {
        if (mServer.state() == QProcess::NotRunning)
            return false;
        mServer.waitForReadyRead(100);
        out += mServer.readAllStandardOutput();
    }
    bool ok = false;
    // trimmed() drops the newline, so "5\n" gives 5 and mName ":5"; output that is empty or not a
    // number, as after the deadline, fails here.
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        return false;
    mName = QStringLiteral(":%1").arg(number);
    return true;
}
