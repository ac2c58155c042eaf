#include "PlaylistFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "PlaylistText.h"
#include "base/FileTypes.h"
#include "platform/Dialogs.h"

PlaylistFiles::PlaylistFiles(QWidget *window) : QObject(window), mWindow(window) {}

void PlaylistFiles::exportPlaylist(const QString &text)
{
    // The dialog starts in the user's documents folder, or in the home
    // folder where there is none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(QStringLiteral("My Playlist"));
    QString path = Dialogs::instance().saveFile(mWindow, QStringLiteral("Export Playlist"), suggested,
                                                QStringLiteral("Choose destination"),
                                                FileTypes::dialogFilters(FileTypes::KestrovaTVPlaylist().displayName));
    if (path.isEmpty())
        return;
    // The dialog gives a typed name the playlist's extension and asks before
    // replacing that file. A platform dialog that leaves the name as typed
    // gets it here, so the file can be imported again; but never at the cost
    // of replacing a file the dialog did not ask about.
    if (QFileInfo(path).suffix().isEmpty()) {
        const QString withExtension =
            path + FileTypes::KestrovaTVPlaylist().extensionList().value(0, QStringLiteral(".ktvp"));
        if (!QFileInfo::exists(withExtension))
            path = withExtension;
    }
    QString error;
    if (!PlaylistText::writeFile(path, text, &error)) {
        Dialogs::instance().message(
            mWindow, QStringLiteral("Could not write the playlist file \"%1\".").arg(QDir::toNativeSeparators(path)));
    }
}

QStringList PlaylistFiles::importFilters()
{
    // The dialog opens on its first entry: one that lists both kinds, so a
    // practice coming from the older files sees them at once. Each kind
    // alone follows.
    const FileTypes::FileType &current = FileTypes::KestrovaTVPlaylist();
    const FileTypes::FileType &older = FileTypes::ZEKUTVPlaylist();
    QStringList patterns;
    for (const QString &extension : current.extensionList() + older.extensionList())
        patterns << QLatin1Char('*') + extension;
    patterns.removeDuplicates();
    return QStringList{QStringLiteral("All Playlists (%1)").arg(patterns.join(QLatin1Char(' ')))} +
           FileTypes::dialogFilters(FileTypes::combine(current.displayName, older.displayName));
}

void PlaylistFiles::importPlaylist()
{
    const QString path = Dialogs::instance().openFile(mWindow, QString(), importFilters());
    if (path.isEmpty())
        return;
    load(path, false);
}

void PlaylistFiles::load(const QString &path, bool replaceRows)
{
    QString text;
    switch (PlaylistText::readFile(path, &text)) {
    case PlaylistText::ReadResult::Ok:
        // Only a file that has been read changes the playlist.
        emit playlistRead(text, replaceRows);
        break;
    case PlaylistText::ReadResult::Error:
        Dialogs::instance().message(mWindow, QStringLiteral("Error accessing file."));
        break;
    case PlaylistText::ReadResult::Missing:
        break;
    }
    emit loadEnded();
}
