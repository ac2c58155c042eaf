#pragma once

#include <QString>
#include <functional>

// The system log. write() hands the text to the platform log (syslog here,
// the debugger output on Windows) and to an optional sink that tests install.
namespace SystemLog {
// The numbers are what the platform log and the sink receive.
enum class Level { Warning = 1002, Error = 1003 };

void write(Level level, const QString &text);
// "<message>. Error Code: <number>" at Level::Error, as the players log errors.
void writeError(const QString &message, int errorCode);
// The sink receives the level's number.
void setSinkForTests(std::function<void(int, const QString &)> sink);
} // namespace SystemLog
