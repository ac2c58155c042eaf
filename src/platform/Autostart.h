#pragma once

// Launch at system start: the value "kestrovatv" under the current user's Run
// key on Windows, the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/kestrovatv.desktop elsewhere. Nothing else under
// the key, and no other autostart file, is ever touched.
#include <QString>

namespace Autostart {

// The command stored for the program (on Windows the registry data, on Linux
// the entry's Exec line); empty when the value is absent. False (with a
// reason in *error) when it cannot be read.
bool read(QString &command, QString *error = nullptr);

// Stores the command that starts the executable at that full native path:
// the path enclosed in double quotes, no arguments. False with a reason when
// the key or folder cannot be opened or created or the value not written.
bool write(const QString &executablePath, QString *error = nullptr);

// Deletes the value; an absent value counts as deleted. False with a reason
// when it cannot be deleted.
bool remove(QString *error = nullptr);

// Where the value lives, for messages ("HKEY_CURRENT_USER\...\Run",
// ".../autostart/kestrovatv.desktop").
QString location();

} // namespace Autostart
