/*
 * Builds the id-extracting expression from the settings' short-link host, which is inserted into
 * the fixed pattern unescaped.
 */
#include "YouTubeLink.h"

#include "platform/Settings.h"

namespace YouTubeLink {

QString pattern(const QString &shortHost)
{
    return QStringLiteral("^.*((") + shortHost +
           QStringLiteral(R"(\/)|(v\/)|(\/u\/\w\/)|(embed\/)|(watch\?))\??v?=?([^#\&\?]*).*)");
}

QRegularExpression expression()
{
    return QRegularExpression(pattern(Settings::value(Settings::VideoShortHost)));
}

} // namespace YouTubeLink
