#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include "playback/FileContainer.h"
#include "playback/YouTubeContainer.h"
#include "playback/ZEKUContainer.h"

class QWidget;

// The main window's preview of the selected row: the three holders of the
// running preview (at most one of them is in use), the start of the
// container that plays a row's kind inside the preview box, and the end of
// a preview. It holds no control of the window; what the window is to show
// comes from its signals.
class SegmentPreview : public QObject
{
    Q_OBJECT
public:
    explicit SegmentPreview(QObject *parent = nullptr);

    QPointer<FileContainer> FilePlayer;
    QPointer<ZEKUContainer> ZEKUPlayer;
    QPointer<YouTubeContainer> YouTubePlayer;

    // Keeps a preview container in its holder; the container's end closes
    // what the holder holds and lets go of it when the container asks.
    void hold(FileContainer *preview);
    void hold(ZEKUContainer *preview);
    void hold(YouTubeContainer *preview);

    // Closes the running previews and empties the holders: the file, the
    // service and the YouTube preview in layout order, else the YouTube
    // preview first.
    void closeAll(bool layoutOrder);

    // Starts the preview of a row on the surface, in the rectangle the TV
    // frame is painted in (surface coordinates). Only the exact kinds play
    // (kindOf): "1.5" or "4" start nothing.
    void start(const QString &kindCell, const QString &source, qint64 volume, QWidget *surface, const QRect &where);

    // The slider's value for a running service-video preview: its loudness
    // now, and the volume its start (which may still wait for the storage
    // token) sets.
    void setServiceVolume(int value);

signals:
    // The page of a YouTube preview reported its volume (the text the row's
    // volume cell takes).
    void volumeReported(const QString &volume);

private:
    template <class C>
    void keep(QPointer<C> &holder, C *preview);
};
