#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

#include "FrameConversion.h"

class QVideoSink;

// A plain widget that shows the frames of its video sink: each frame is
// converted into a kept image of the size it is shown at and painted as it
// is, without further scaling. The picture keeps the frame's aspect ratio
// (black bars beside or above it) unless stretched to fill the widget.
// Frames are converted when painted, so a frame that is followed by another
// before the next paint costs nothing.
class VideoFrameView : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget *parent = nullptr);

    QVideoSink *videoSink() const { return mSink; }

    void setStretch(bool stretch);
    bool stretch() const { return mStretch; }

    // Forgets the frame shown: the view is black until the next one.
    void clear();

    // Where the picture is painted, in the widget's coordinates.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onFrame(const QVideoFrame &frame);

    QVideoSink *mSink = nullptr;
    QVideoFrame mFrame;
    QImage mImage;         // kept while the size it is shown at stays
    bool mPending = false; // mImage does not show mFrame yet
    bool mStretch = false;
    FrameConverter mConverter;
};
