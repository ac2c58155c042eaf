/*
 * Maps the level number onto a syslog priority, encodes the wide text as UTF-8 by hand and passes
 * it to syslog under the user facility with the process id.
 */
#include "SystemLog_native.h"

#include "SystemLog.h"

#include <string>
#include <syslog.h>

namespace SystemLogNative {
void write(int level, const std::wstring &text)
{
    // Levels below 1000 are the framework's own; Error and above are errors.
    const int error = int(SystemLog::Level::Error);
    const int warning = int(SystemLog::Level::Warning);
    // 1003 and above give LOG_ERR, 1002 gives LOG_WARNING, and any lower number gives LOG_INFO.
    int priority = level >= error ? LOG_ERR : (level >= warning ? LOG_WARNING : LOG_INFO);
    std::string utf8;
    for (wchar_t c : text) {
        unsigned long cp = static_cast<unsigned long>(c);
        // Each character value takes one to four bytes by its range; for example U+00E9 becomes
        // 0xC3 0xA9.
        if (cp < 0x80) {
            utf8 += char(cp);
        } else if (cp < 0x800) {
            utf8 += char(0xC0 | (cp >> 6));
            utf8 += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            utf8 += char(0xE0 | (cp >> 12));
            utf8 += char(0x80 | ((cp >> 6) & 0x3F));
            utf8 += char(0x80 | (cp & 0x3F));
        } else {
            utf8 += char(0xF0 | (cp >> 18));
            utf8 += char(0x80 | ((cp >> 12) & 0x3F));
            utf8 += char(0x80 | ((cp >> 6) & 0x3F));
            utf8 += char(0x80 | (cp & 0x3F));
        }
    }
    openlog("kestrovatv", LOG_PID, LOG_USER);
    // The text is an argument to "%s", so a '%' inside it is printed as it stands.
    syslog(priority, "%s", utf8.c_str());
}
} // namespace SystemLogNative
