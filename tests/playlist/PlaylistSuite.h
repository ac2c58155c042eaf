#pragma once

#include <QByteArray>
#include <QString>

class MainWindow;

// Helpers of the playlist suites.

// Writes the file (its folder is made first); false when that fails.
bool writeWholeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readWholeFile(const QString &path);
// The main window (the shared one, made when none lives), on the screen.
MainWindow *openMainWindow();

// Makes a FIFO at the path; false where that is not possible.
bool makeFifo(const QString &path);

// While it lives, a writer stands by for a FIFO: should the program open
// the FIFO to read it (and so wait for a writer), the writer comes, writes a
// playlist row and closes, so that a test sees the read instead of hanging.
// Gives up after 20 seconds.
class FifoWriter
{
public:
    explicit FifoWriter(const QString &path);
    ~FifoWriter();
    FifoWriter(const FifoWriter &) = delete;
    FifoWriter &operator=(const FifoWriter &) = delete;
    // Whether a reader opened the FIFO.
    bool wasRead() const;

private:
    struct State;
    State *mState;
};

// Things that are no playlist text, as a practice may hand them to the
// program by mistake, made in a folder: "fifo", "link to fifo", "device"
// (/dev/zero), "large" (a sparse file past the size bound), "nul" (a text
// with a NUL byte). Returns the path to read, empty when it could not be
// made; *fifo is the FIFO behind it, or empty.
QString makeNonPlaylist(const QString &kind, const QString &folder, QString *fifo);
// The kinds above, as test data rows (column "kind").
void addNonPlaylistRows();
