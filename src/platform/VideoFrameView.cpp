/*
 * Shows the latest frame of its own video sink, converting it only at paint time into an image
 * sized to the picture rectangle in device pixels. onFrame stores the frame and marks it pending.
 * paintEvent converts it when it is pending or when the image size changed, draws it, and fills
 * the rest of the repainted region black.
 */
#include "VideoFrameView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QVideoSink>

VideoFrameView::VideoFrameView(QWidget *parent) : QWidget(parent), mSink(new QVideoSink(this))
{
    // Every pixel is painted below: no background is filled first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(mSink, &QVideoSink::videoFrameChanged, this, &VideoFrameView::onFrame);
}

void VideoFrameView::setStretch(bool stretch)
{
    if (stretch == mStretch)
        return;
    mStretch = stretch;
    update();
}

void VideoFrameView::clear()
{
    mFrame = QVideoFrame();
    mPending = false;
    update();
}

QRect VideoFrameView::pictureRect() const
{
    const QSize frame = mFrame.size();
    if (mStretch || frame.isEmpty())
        return rect();
    // Example: a 1920x1080 frame in an 800x600 widget scales to 800x450 and is centred, with
    // 75-pixel bars above and below.
    QRect picture(QPoint(0, 0), frame.scaled(size(), Qt::KeepAspectRatio));
    picture.moveCenter(rect().center());
    return picture;
}

void VideoFrameView::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid()) {
        clear();
        return;
    }
    const QRect before = pictureRect();
    mFrame = frame;
    mPending = true;
    const QRect after = pictureRect();
    // When the picture rectangle moved or changed size, the whole widget repaints so the area the
    // old picture covered turns black; otherwise only the picture repaints.
    update(after == before ? after : rect());
}

void VideoFrameView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect picture = mFrame.isValid() ? pictureRect() : QRect();
    bool shown = false;
    if (!picture.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(picture.size()) * ratio).toSize();
        if (mImage.size() != pixels) {
            mImage = QImage(pixels, QImage::Format_RGB32);
            mPending = true;
        }
        mImage.setDevicePixelRatio(ratio);
        if (mPending && mConverter.convert(mFrame, mImage))
            mPending = false;
        shown = !mPending;
        if (shown)
            painter.drawImage(picture.topLeft(), mImage);
    }
    // The bars beside the picture, or all of it when there is none.
    QRegion black = event->region();
    if (shown)
        black -= picture;
    for (const QRect &r : black)
        painter.fillRect(r, Qt::black);
}
