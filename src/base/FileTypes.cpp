/*
 * Builds three file types once, either at start-up or lazily, and keeps pointers to them in a
 * registry in registration order. dialogFilters turns display names into Qt name filters, and
 * typeOf maps a file name to the first type holding its extension. Every public accessor first
 * runs the one-time set-up, so callers need not order their calls.
 */
#include "FileTypes.h"

#include <QFileInfo>
#include <QList>

namespace {

// Stored exactly as delivered: 37 entries, ".avi" twice and the nine Windows
// Media entries from ".wmv" to ".asx" a second time at the end.
const char kMovieExtensions[] =
    ".avi;.vfw;.avi;.wmv;.wma;.wm;.asf;.ass;.wvx;.wmx;.wax;.asx;.mp4;.mpe;.mpeg;.mpg;.m1s;.m1v;.m1a;.m75;"
    ".m15;.mp2;.mpm;.mpv;.mpa;.mov;.qt;.mqv;.wmv;.wma;.wm;.asf;.ass;.wvx;.wmx;.wax;.asx";

FileTypes::FileType gAllMovieTypes;
FileTypes::FileType gZEKUTVPlaylist;
FileTypes::FileType gKestrovaTVPlaylist;
// Set before the types are built, so a repeated Initialize returns at once and no type is
// registered twice.
bool gInitialized = false;

// The registry the filters and the type check consult, in registration order.
QList<const FileTypes::FileType *> &registry()
{
    static QList<const FileTypes::FileType *> types;
    return types;
}

// The registry keeps addresses of file-scope objects that live for the whole run, so the pointers
// stay valid.
void registerType(const FileTypes::FileType &type) { registry().append(&type); }

const FileTypes::FileType *findByName(const QString &name)
{
    for (const FileTypes::FileType *type : registry()) {
        if (type->displayName == name)
            return type;
    }
    return nullptr;
}

void buildPlaylistType(FileTypes::FileType &type, const QString &name, const QString &extension,
                       const QString &typeCode, const QString &identifier)
{
    type.displayName = name;
    type.extensions = extension;
    type.typeCode = typeCode;
    type.conformance = QStringLiteral("public.text, public.data");
    type.identifier = identifier;
}

void ensureInitialized()
{
    if (!gInitialized)
        FileTypes::Initialize();
}

} // namespace

QStringList FileTypes::FileType::extensionList() const
{
    // Empty pieces are dropped, so a leading or doubled semicolon adds no extension.
    return extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void FileTypes::Initialize()
{
    if (gInitialized)
        return;
    gInitialized = true;

    gAllMovieTypes.displayName = QStringLiteral("All Movie Types");
    gAllMovieTypes.extensions = QString::fromLatin1(kMovieExtensions);
    gAllMovieTypes.imported = true;
    gAllMovieTypes.conformance = QStringLiteral(", public.data");
    registerType(gAllMovieTypes);

    buildPlaylistType(gZEKUTVPlaylist, QStringLiteral("ZEKU TV Playlist"), QStringLiteral(".ztvp"),
                      QStringLiteral("ZTVP"), QStringLiteral("com.kestrova.zekutv.playlist"));
    registerType(gZEKUTVPlaylist);

    buildPlaylistType(gKestrovaTVPlaylist, QStringLiteral("KestrovaTV Playlist"), QStringLiteral(".ktvp"),
                      QStringLiteral("KTVP"), QStringLiteral("com.kestrova.kestrovatv.playlist"));
    registerType(gKestrovaTVPlaylist);
}

const FileTypes::FileType &FileTypes::AllMovieTypes()
{
    ensureInitialized();
    return gAllMovieTypes;
}

const FileTypes::FileType &FileTypes::ZEKUTVPlaylist()
{
    ensureInitialized();
    return gZEKUTVPlaylist;
}

const FileTypes::FileType &FileTypes::KestrovaTVPlaylist()
{
    ensureInitialized();
    return gKestrovaTVPlaylist;
}

QString FileTypes::All() { return QStringLiteral("All Movie Types;ZEKU TV Playlist;KestrovaTV Playlist"); }

QString FileTypes::combine(const QString &a, const QString &b)
{
    QString joined = a + QLatin1Char(';') + b;
    // One replace pass is not enough: "a;" and ";b" join as a;;;b, which one pass turns into a;;b
    // and the next into a;b. A leading semicolon from an empty first part stays.
    while (joined.contains(QLatin1String(";;")))
        joined.replace(QLatin1String(";;"), QLatin1String(";"));
    return joined;
}

QStringList FileTypes::dialogFilters(const QString &namesJoinedBySemicolon)
{
    ensureInitialized();
    QStringList filters;
    const QStringList names = namesJoinedBySemicolon.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &rawName : names) {
        // Names are trimmed but matched with exact letter case; an unknown name adds no filter.
        const FileType *type = findByName(rawName.trimmed());
        if (!type)
            continue;
        QStringList patterns;
        for (const QString &ext : type->extensionList()) {
            QString pattern = QLatin1Char('*') + ext;
            // .avi, listed twice among the movie extensions, yields only one *.avi pattern.
            if (!patterns.contains(pattern, Qt::CaseInsensitive))
                patterns << pattern;
        }
        filters << QStringLiteral("%1 (%2)").arg(type->displayName, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QString FileTypes::typeOf(const QString &fileName)
{
    ensureInitialized();
    // The suffix is the text after the last dot, so clip.MP4 gives .MP4, which matches All Movie
    // Types despite the case; a name without a dot gives no type.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return QString();
    const QString ext = QLatin1Char('.') + suffix;
    for (const FileType *type : registry()) {
        if (type->extensionList().contains(ext, Qt::CaseInsensitive))
            return type->displayName;
    }
    return QString();
}
