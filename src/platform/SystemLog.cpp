/*
 * Sends each log line to three places in order: the test sink when one is set, Qt's warning
 * output, then the platform half with the level's number.
 */
#include "SystemLog.h"

#include "SystemLog_native.h"

#include <QDebug>

namespace {
std::function<void(int, const QString &)> &sink()
{
    static std::function<void(int, const QString &)> s;
    return s;
}
} // namespace

void SystemLog::write(Level level, const QString &text)
{
    const int number = int(level);
    if (sink())
        sink()(number, text);
    qWarning().noquote() << "KestrovaTV log" << number << ":" << text;
    SystemLogNative::write(number, text.toStdWString());
}

void SystemLog::writeError(const QString &message, int errorCode)
{
    // Example: ("Load failed", 5) is written as "Load failed. Error Code: 5" at level 1003.
    write(Level::Error, QStringLiteral("%1. Error Code: %2").arg(message).arg(errorCode));
}

void SystemLog::setSinkForTests(std::function<void(int, const QString &)> s) { sink() = std::move(s); }
