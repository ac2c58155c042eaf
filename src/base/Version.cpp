#include "Version.h"

namespace Version {

QString versionText()
{
    return QStringLiteral("%1.%2.%3 build %4").arg(MajorVersion).arg(MinorVersion).arg(BugVersion).arg(NonReleaseVersion);
}

QString copyrightLine() { return QStringLiteral("Copyright \u00A9 2026 Kestrova. All rights reserved."); }

} // namespace Version
