#pragma once

#include <QString>

// The program's version data: 2.0.1, build 261, release stage final.
namespace Version {

constexpr int MajorVersion = 2;
constexpr int MinorVersion = 0;
constexpr int BugVersion = 1;
constexpr int NonReleaseVersion = 261;

// "2.0.1 build 261"
QString versionText();
QString copyrightLine();

} // namespace Version
