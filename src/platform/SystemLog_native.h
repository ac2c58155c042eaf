#pragma once

// Platform half of SystemLog, plain C++: SystemLog_unix.cpp writes to syslog,
// SystemLog_win.cpp to the debugger output.
#include <string>

namespace SystemLogNative {
// level is one of SystemLog::Level's numbers.
void write(int level, const std::wstring &text);
} // namespace SystemLogNative
