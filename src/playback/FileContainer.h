#pragma once

#include <QString>

#include "MovieContainer.h"

// Plays one of the practice's own video files, full screen in the backdrop
// or as the main window's preview.
class FileContainer : public MovieContainer
{
    Q_OBJECT
public:
    explicit FileContainer(QWidget *parent = nullptr);

    // The file's URL form, as the playlist keeps it.
    QString FilePath;

    // The existing file a URL form (or a plain absolute path) names, links and
    // shortcuts followed; empty when it names nothing that exists.
    static QString resolveFilePath(const QString &urlForm);

    static QString missingFileMessage();

protected:
    void startMovie() override;
    bool requestedPreviewEnds() const override { return true; }
    bool previewFollowsResize() const override { return true; }
};
