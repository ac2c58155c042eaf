/*
 * The Qt face of the native autostart calls. It converts between QString and std::wstring and
 * copies a failure's reason into the caller's optional error string.
 */
#include "Autostart.h"

#include "Autostart_native.h"

namespace {
// The reason of a failed call, into *error; *error is left alone otherwise.
bool passOn(bool ok, const std::wstring &reason, QString *error)
{
    if (!ok && error)
        *error = QString::fromStdWString(reason);
    return ok;
}
} // namespace

bool Autostart::read(QString &command, QString *error)
{
    std::wstring value;
    std::wstring reason;
    const bool ok = AutostartNative::read(value, &reason);
    // The command is converted even when the read failed, so it holds whatever the native call
    // left in value.
    command = QString::fromStdWString(value);
    return passOn(ok, reason, error);
}

bool Autostart::write(const QString &executablePath, QString *error)
{
    std::wstring reason;
    return passOn(AutostartNative::write(executablePath.toStdWString(), &reason), reason, error);
}

bool Autostart::remove(QString *error)
{
    std::wstring reason;
    return passOn(AutostartNative::remove(&reason), reason, error);
}

QString Autostart::location() { return QString::fromStdWString(AutostartNative::location()); }
