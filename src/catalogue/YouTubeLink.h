#pragma once

#include <QRegularExpression>
#include <QString>

// The pattern by which a pasted YouTube link gives up its video id.
//
// Sub-expression 1 is the marker, one of five alternatives tried in order:
// the short-link host and "/" (the host taken letter for letter from the
// settings, so its dot matches any character), "v/", "/u/<one word
// character>/", "embed/" and "watch?". Then at most one "?", "v" and "=",
// and sub-expression 7, the id: everything up to the first "#", "&" or "?".
// The leading ".*" is greedy, so the marker that counts is the one that
// starts last in the text. The id may be empty and may hold "/", "=" and
// spaces.
namespace YouTubeLink {

constexpr int kIdGroup = 7;

// The pattern text for a short-link host.
QString pattern(const QString &shortHost);
// The pattern for the short-link host of the settings, with no options set.
QRegularExpression expression();

} // namespace YouTubeLink
