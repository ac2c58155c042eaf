#pragma once

#include <QString>
#include <QStringList>

// The deployment settings: hosts, web addresses and the OAuth client, read
// from kestrovatv.conf beside the program and overridable by KESTROVATV_*
// environment variables. Nothing in the program names a host itself.
//
// The file is UTF-8 text of plain lines (LF or CR LF; a leading BOM is
// skipped):
//   key = value     the value is everything after the first "=", trimmed,
//                   taken as written (no quoting, escapes, lists or comments)
//   # text          a comment, only where "#" is the line's first character
//                   after optional blanks
//   (blank line)    ignored
// A key the program does not know, a key given twice or a line without "="
// stops the start with the file's name and the line's number.
namespace Settings {

enum Key {
    ServiceHost,
    AssetHost,
    MakerWebHost,
    SupportUrl,
    FacebookUrl,
    TwitterUrl,
    InstagramUrl,
    VideoHost,
    VideoDomain,
    VideoShortHost,
    ClientId,
    ClientSecret,
    KeyCount
};

// Reads the file (once) and the environment. Returns false and says why in
// *problem: the first missing setting (its file key, its environment
// variable and the file), or the file and line that cannot be read.
bool load(QString *problem = nullptr, const QString &confPath = QString());
// The value of a setting; empty when it is missing.
QString value(Key key);
// The file key ("service_host") and environment name ("KESTROVATV_SERVICE_HOST").
QString fileKey(Key key);
QString envName(Key key);
// Overrides one value for the rest of the run (tests only).
void setForTests(Key key, const QString &value);

inline QString serviceHost() { return value(ServiceHost); }
inline QString assetHost() { return value(AssetHost); }
inline QString makerWebHost() { return value(MakerWebHost); }
inline QString clientId() { return value(ClientId); }
inline QString clientSecret() { return value(ClientSecret); }

} // namespace Settings
