/*
 * Writes each log line to the debugger output, tagged with the level number in brackets.
 */
#include "SystemLog_native.h"

#include <string>
#include <windows.h>

namespace SystemLogNative {
void write(int level, const std::wstring &text)
{
    std::wstring line = L"KestrovaTV [" + std::to_wstring(level) + L"] " + text + L"\r\n";
    OutputDebugStringW(line.c_str());
}
} // namespace SystemLogNative
