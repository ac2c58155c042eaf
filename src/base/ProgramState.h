#pragma once

#include <QObject>
#include <QString>

// What the windows of every layer share with the application object above
// them: the document that waits to be loaded as the playlist, the download
// page of a newer version, and the request to end the program. The application object answers the request; nothing
// below it ends the program itself.
class ProgramState : public QObject
{
    Q_OBJECT
public:
    static ProgramState &instance();

    // The document that waits to be loaded; empty when none waits.
    QString FileToOpen() const { return mFileToOpen; }
    void setFileToOpen(const QString &path);
    // The waiting document is being loaded: none waits any more.
    void clearFileToOpen() { mFileToOpen.clear(); }

    // The download page of the newest version: the maker's root page until a
    // version answer names a newer build's page.
    QString updateURL() const;
    void setUpdateURL(const QString &url) { mUpdateURL = url; }

    // Asks the program to end (exit code 0); the application object decides
    // when.
    void requestQuit();

signals:
    void fileToOpenChanged();
    void quitRequested();

private:
    ProgramState() = default;
    QString mFileToOpen;
    QString mUpdateURL;
};
