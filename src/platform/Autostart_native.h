#pragma once

// Platform half of Autostart, plain C++: the Run key on Windows
// (Autostart_win.cpp), the XDG autostart entry elsewhere (Autostart_unix.cpp).
#include <string>

namespace AutostartNative {

// The command stored for the program (on Windows the registry data, on Linux
// the entry's Exec line); empty when the value is absent. False (with a
// reason in *error) when it cannot be read.
bool read(std::wstring &command, std::wstring *error = nullptr);

// Stores the command that starts the executable at that full native path:
// the path enclosed in double quotes, no arguments. False with a reason when
// the key or folder cannot be opened or created or the value not written.
bool write(const std::wstring &executablePath, std::wstring *error = nullptr);

// Deletes the value; an absent value counts as deleted. False with a reason
// when it cannot be deleted.
bool remove(std::wstring *error = nullptr);

// Where the value lives, for messages ("HKEY_CURRENT_USER\...\Run",
// ".../autostart/kestrovatv.desktop").
std::wstring location();

} // namespace AutostartNative
