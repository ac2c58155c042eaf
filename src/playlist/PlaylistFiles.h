#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// The playlist file commands of the main window: export to a file the user
// picks, import from one, and the reading of a playlist file (also one the
// system hands over). It holds no control: the text to export is handed in,
// and a file that has been read is handed back by playlistRead; its
// messages open over the window it was made for.
class PlaylistFiles : public QObject
{
    Q_OBJECT
public:
    explicit PlaylistFiles(QWidget *window);

    // Asks for a destination (documents folder, "My Playlist") and writes
    // the text there.
    void exportPlaylist(const QString &text);
    // Asks for a playlist file and reads it (its rows go after the list's).
    void importPlaylist();
    // Reads a playlist file: playlistRead on success, a message when it
    // cannot be read, nothing when it is not there; then loadEnded.
    void load(const QString &path, bool replaceRows);

    // The type filters of the import dialog, the entry for both playlist
    // kinds first.
    static QStringList importFilters();

signals:
    // A file has been read: its text goes into the list, after its rows or
    // in their place.
    void playlistRead(const QString &text, bool replaceRows);
    // A reading has ended, whatever its outcome (after playlistRead or the
    // message): the list drops the rows a playlist may not keep.
    void loadEnded();

private:
    QPointer<QWidget> mWindow;
};
