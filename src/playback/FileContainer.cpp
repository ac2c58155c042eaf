/*
 * Plays a local movie file. The playlist's URL form is resolved to an existing file, which is
 * loaded and played. When no file resolves, a preview first shows a message, and the segment ends
 * once the ten-second rule allows.
 */
#include "FileContainer.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/Dialogs.h"
#include "platform/MoviePlayer.h"

FileContainer::FileContainer(QWidget *parent) : MovieContainer(parent) {}

QString FileContainer::missingFileMessage()
{
    return QStringLiteral("Movie file could not be found. It may have been moved, renamed, or deleted.");
}

QString FileContainer::resolveFilePath(const QString &urlForm)
{
    if (urlForm.trimmed().isEmpty())
        return QString();
    QString path;
    QUrl url(urlForm);
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (QFileInfo(urlForm).isAbsolute())
        path = urlForm; // a plain path (also "C:/..." on Windows)
    else
        return QString(); // another scheme or a relative name: no file of ours

    QFileInfo info(path);
    if (info.isShortcut())
        info = QFileInfo(info.symLinkTarget());
    QString target = info.canonicalFilePath(); // follows links; empty when missing
    if (target.isEmpty() || !QFileInfo(target).isFile())
        return QString();
    return target;
}

void FileContainer::startMovie()
{
    QString file = resolveFilePath(FilePath);
    if (!file.isEmpty()) {
        MoviePlayer1()->setMovie(QUrl::fromLocalFile(file));
        playMovie();
        return;
    }
    if (IsPreview) {
        // The modal message runs its own event loop in which this container may be closed or
        // deleted; the guard catches both.
        QPointer<FileContainer> self(this);
        Dialogs::instance().message(window(), missingFileMessage());
        if (!self || isClosed())
            return;
    }
    // Before ten seconds have passed nothing ends here; MovieStatus stays Requested, so later
    // status checks end the segment.
    if (tenSecondRuleAllows())
        endSegment(false);
}
