#pragma once

#include <QString>
#include <QStringList>

// The three file types the program offers in its file dialogs and accepts by
// drag and drop. Filters name types by display name, several joined by ";".
namespace FileTypes {

struct FileType {
    QString displayName;
    QString extensions; // with leading dots, joined by ";"
    QString typeCode;
    QString creatorCode;
    QString mimeType;
    bool imported = false;
    QString conformance;
    QString identifier;

    // The extensions one by one, in stored order (duplicates kept).
    QStringList extensionList() const;
};

// Builds and registers the three types; run once at start-up, before the
// application object exists. Calling it again changes nothing.
void Initialize();

const FileType &AllMovieTypes();
const FileType &ZEKUTVPlaylist();
const FileType &KestrovaTVPlaylist();

// "All Movie Types;ZEKU TV Playlist;KestrovaTV Playlist".
QString All();

// Two filters joined by ";", a doubled ";" collapsed to one.
QString combine(const QString &a, const QString &b);

// Name filters for Qt's file dialogs, one per registered type named in the
// list, e.g. "All Movie Types (*.avi *.vfw ...)". Each extension appears once
// per filter; unknown names are left out.
QStringList dialogFilters(const QString &namesJoinedBySemicolon);

// The display name of the first registered type whose extension list holds
// the file's extension (letter case ignored); empty when none does.
QString typeOf(const QString &fileName);

} // namespace FileTypes
