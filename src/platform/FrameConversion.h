#pragma once

#include <QImage>
#include <QVideoFrame>
#include <vector>

// Turns decoded video frames into RGB pictures with the SIMD routines of
// libyuv: a frame is converted (and scaled, when the sizes differ) straight
// into an image the caller keeps, so a frame is read once and written once.
//
// Colour: BT.709 for HD frames (1280 wide or 720 high and above), BT.601
// below; limited (video) range unless the frame says full range. I420, YV12,
// NV12, NV21, YUV 4:2:2 planar and P010 are converted here; other formats go
// through Qt's own conversion (QVideoFrame::toImage).
class FrameConverter
{
public:
    enum class Matrix { Bt601, Bt709 };
    struct Colour {
        Matrix matrix;
        bool fullRange;
    };
    // The colour rules above for a frame of this format.
    static Colour colourOf(const QVideoFrameFormat &format);
    // Whether frames of this pixel format are converted here rather than by Qt.
    static bool converts(QVideoFrameFormat::PixelFormat format);

    // Fills `target` (QImage::Format_RGB32, any size, kept by the caller) with
    // the frame scaled to the target's size, aspect ignored. False when the
    // frame cannot be read; the target is then left as it was.
    bool convert(const QVideoFrame &frame, QImage &target);

    // The planes of a frame in memory: start, bytes from one line to the
    // next, and the bytes that may be read from the start.
    struct Planes {
        const uchar *data[3] = {};
        int stride[3] = {};
        qsizetype bytes[3] = {};
    };
    // Converts planes of a format converts() accepts, laid out as `format`
    // says (its pixel format, size and range). False, touching nothing, when
    // a plane is too small for that layout.
    bool convert(const QVideoFrameFormat &format, const Planes &planes, QImage &target);

private:
    bool fallback(const QVideoFrame &frame, QImage &target);
    uint8_t *scratch(size_t bytes);

    // The frame's planes scaled to the target's size, or (for formats that
    // are not scaled as planes) the frame in RGB at its own size; reused.
    std::vector<uint8_t> mScratch;
};
