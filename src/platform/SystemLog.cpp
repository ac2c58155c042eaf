#include "SystemLog.h"

#include <QDebug>

namespace {
std::function<void(int, const QString &)> &sink()
{
    static std::function<void(int, const QString &)> s;
    return s;
}
} // namespace

void SystemLog::write(int level, const QString &text)
{
    if (sink())
        sink()(level, text);
    qWarning().noquote() << "KestrovaTV log" << level << ":" << text;
    SystemLogNative::write(level, text.toStdWString());
}

void SystemLog::writeError(const QString &message, int errorCode)
{
    write(1003, QStringLiteral("%1. Error Code: %2").arg(message).arg(errorCode));
}

void SystemLog::setSinkForTests(std::function<void(int, const QString &)> s) { sink() = std::move(s); }
