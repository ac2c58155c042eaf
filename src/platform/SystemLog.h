#pragma once

#include <QString>
#include <functional>

// The system log. write() hands the text to the platform log (syslog here,
// the debugger output on Windows) and to an optional sink that tests install.
namespace SystemLog {
void write(int level, const QString &text);
// "<message>. Error Code: <number>" at level 1003, as the players log errors.
void writeError(const QString &message, int errorCode);
void setSinkForTests(std::function<void(int, const QString &)> sink);
} // namespace SystemLog

// Platform half (SystemLog_unix.cpp / SystemLog_win.cpp).
namespace SystemLogNative {
void write(int level, const std::wstring &text);
}
