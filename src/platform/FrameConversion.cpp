/*
 * Converts decoded YUV video frames into a caller-owned RGB32 image with libyuv, scaling to the
 * image's size in the same pass. The QVideoFrame overload maps the frame and gathers the pointers,
 * strides and sizes of up to three planes for the Planes overload. That overload checks the planes
 * against the layout the pixel format implies and picks colour constants from the frame's size and
 * range. It then takes one of three routes: planar formats are scaled as planes and then
 * converted; NV12 and NV21 are converted directly, or split into planes and scaled; P010 is
 * converted at full size and then scaled in RGB. Unhandled formats, and planes that fail the
 * check, go to Qt's toImage and a painter.
 */
#include "FrameConversion.h"

#include <QPainter>
#include <utility>

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

// libyuv's "ARGB" is one 32-bit word 0xAARRGGBB in the machine's order on a
// little-endian machine: QImage::Format_RGB32 (every machine this runs on).

namespace {
const libyuv::YuvConstants *constantsFor(FrameConverter::Colour colour)
{
    // Full range selects the F709 or JPEG constant set, limited range the H709 or I601 one.
    if (colour.matrix == FrameConverter::Matrix::Bt709)
        return colour.fullRange ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    return colour.fullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

// Chroma size of a subsampled dimension, rounded up so an odd frame keeps its last column:
// half(1921) is 961.
int half(int n) { return (n + 1) / 2; }

// Whether each plane holds the lines of its layout: `rows` lines of
// `rowBytes` bytes each.
bool fits(const FrameConverter::Planes &p, int count, const int rows[], const int rowBytes[])
{
    for (int i = 0; i < count; ++i) {
        // The last line needs only rowBytes, not a whole stride. A plane of 1080 lines of 1920
        // bytes with stride 2048 therefore needs 2048*1079+1920 bytes. The cast to qsizetype keeps
        // that product from overflowing int.
        if (!p.data[i] || p.stride[i] < rowBytes[i] || qsizetype(p.stride[i]) * (rows[i] - 1) + rowBytes[i] > p.bytes[i])
            return false;
    }
    return true;
}
} // namespace

FrameConverter::Colour FrameConverter::colourOf(const QVideoFrameFormat &format)
{
    const QSize size = format.frameSize();
    // Either side reaching HD is enough, so a 1280x536 frame uses BT.709.
    const bool hd = size.width() >= 1280 || size.height() >= 720;
    return {hd ? Matrix::Bt709 : Matrix::Bt601, format.colorRange() == QVideoFrameFormat::ColorRange_Full};
}

bool FrameConverter::converts(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_P010:
        return true;
    default:
        return false;
    }
}

uint8_t *FrameConverter::scratch(size_t bytes)
{
    // The buffer only grows, so after the largest frame size no further allocation happens. A
    // growth moves the data, so pointers from earlier calls must not be kept.
    if (mScratch.size() < bytes)
        mScratch.resize(bytes);
    return mScratch.data();
}

bool FrameConverter::convert(const QVideoFrame &frame, QImage &target)
{
    if (!frame.isValid() || target.isNull() || target.format() != QImage::Format_RGB32)
        return false;
    if (!converts(frame.pixelFormat()))
        return fallback(frame, target);
    QVideoFrame mapped = frame; // shares the frame's buffer
    // Mapping a copy lets the caller's const frame stay unmapped.
    if (!mapped.map(QVideoFrame::ReadOnly))
        return false;
    Planes planes;
    // At most three planes are taken, which is all that Planes holds and all that the formats here
    // use.
    for (int i = 0; i < mapped.planeCount() && i < 3; ++i) {
        planes.data[i] = mapped.bits(i);
        planes.stride[i] = mapped.bytesPerLine(i);
        planes.bytes[i] = mapped.mappedBytes(i);
    }
    const bool done = convert(mapped.surfaceFormat(), planes, target);
    // Unmapped only after the conversion, because libyuv reads straight from the mapped memory.
    mapped.unmap();
    // A layout other than the usual one is left to Qt.
    return done || fallback(frame, target);
}

bool FrameConverter::convert(const QVideoFrameFormat &format, const Planes &in, QImage &target)
{
    const int w = format.frameWidth(), h = format.frameHeight();
    const int tw = target.width(), th = target.height();
    if (w <= 0 || h <= 0 || target.isNull() || target.format() != QImage::Format_RGB32)
        return false;
    const QVideoFrameFormat::PixelFormat pixelFormat = format.pixelFormat();
    {
        // Every layout is checked before anything is written, so too small planes leave target
        // untouched. For 4:2:0 the chroma planes have half the lines and half the width; a
        // 1920x1080 I420 frame needs 1080 lines of 1920 bytes, then twice 540 lines of 960 bytes.
        const int cw = half(w), ch = half(h);
        switch (pixelFormat) {
        case QVideoFrameFormat::Format_YUV420P:
        case QVideoFrameFormat::Format_YV12: {
            const int rows[] = {h, ch, ch}, bytes[] = {w, cw, cw};
            if (!fits(in, 3, rows, bytes))
                return false;
            break;
        }
        case QVideoFrameFormat::Format_YUV422P: {
            const int rows[] = {h, h, h}, bytes[] = {w, cw, cw};
            if (!fits(in, 3, rows, bytes))
                return false;
            break;
        }
        case QVideoFrameFormat::Format_NV12:
        case QVideoFrameFormat::Format_NV21: {
            // NV12 and NV21 interleave U and V in one plane, so each chroma line holds two bytes
            // per chroma sample.
            const int rows[] = {h, ch}, bytes[] = {w, 2 * cw};
            if (!fits(in, 2, rows, bytes))
                return false;
            break;
        }
        case QVideoFrameFormat::Format_P010: {
            // P010 stores 16-bit samples, so the byte widths double. The strides must be even
            // because they are later counted in uint16_t units.
            const int rows[] = {h, ch}, bytes[] = {2 * w, 4 * cw};
            if (!fits(in, 2, rows, bytes) || in.stride[0] % 2 || in.stride[1] % 2)
                return false;
            break;
        }
        default:
            return false;
        }
    }
    const libyuv::YuvConstants *k = constantsFor(colourOf(format));
    uint8_t *out = target.bits();
    const int outStride = int(target.bytesPerLine());
    const bool scaled = w != tw || h != th;
    const auto filter = libyuv::kFilterBilinear;

    switch (pixelFormat) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P: {
        // YV12 keeps V before U.
        const int u = pixelFormat == QVideoFrameFormat::Format_YV12 ? 2 : 1, v = 3 - u;
        const bool is422 = pixelFormat == QVideoFrameFormat::Format_YUV422P;
        Planes p = in;
        p.data[1] = in.data[u], p.stride[1] = in.stride[u];
        p.data[2] = in.data[v], p.stride[2] = in.stride[v];
        if (scaled) {
            // The scaled planes take the target's size. For 4:2:2 only the width halves, so a
            // 1280x720 target gets two chroma planes of 640x720, packed after Y in the scratch
            // buffer.
            const int cw = half(tw), ch = is422 ? th : half(th);
            uint8_t *y = scratch(size_t(tw) * th + 2 * size_t(cw) * ch);
            uint8_t *cb = y + size_t(tw) * th, *cr = cb + size_t(cw) * ch;
            const int r = is422 ? libyuv::I422Scale(p.data[0], p.stride[0], p.data[1], p.stride[1], p.data[2], p.stride[2], w, h,
                                                    y, tw, cb, cw, cr, cw, tw, th, filter)
                                : libyuv::I420Scale(p.data[0], p.stride[0], p.data[1], p.stride[1], p.data[2], p.stride[2], w, h,
                                                    y, tw, cb, cw, cr, cw, tw, th, filter);
            if (r != 0)
                return false;
            p.data[0] = y, p.stride[0] = tw;
            p.data[1] = cb, p.stride[1] = cw;
            p.data[2] = cr, p.stride[2] = cw;
        }
        auto toArgb = is422 ? libyuv::I422ToARGBMatrix : libyuv::I420ToARGBMatrix;
        // Conversion runs at the target's size, because p now holds either the unscaled planes
        // (same size) or the scaled ones.
        return toArgb(p.data[0], p.stride[0], p.data[1], p.stride[1], p.data[2], p.stride[2], out, outStride, k, tw, th) == 0;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const bool nv12 = pixelFormat == QVideoFrameFormat::Format_NV12;
        if (!scaled) {
            auto toArgb = nv12 ? libyuv::NV12ToARGBMatrix : libyuv::NV21ToARGBMatrix;
            return toArgb(in.data[0], in.stride[0], in.data[1], in.stride[1], out, outStride, k, tw, th) == 0;
        }
        // libyuv scales interleaved chroma with a bias (a shade off); split
        // into planes (a quarter of the frame's samples each), it does not.
        const int cw = half(w), ch = half(h), tcw = half(tw), tch = half(th);
        uint8_t *a = scratch(2 * size_t(cw) * ch + size_t(tw) * th + 2 * size_t(tcw) * tch);
        uint8_t *b = a + size_t(cw) * ch;
        uint8_t *y = b + size_t(cw) * ch, *cb = y + size_t(tw) * th, *cr = cb + size_t(tcw) * tch;
        libyuv::SplitUVPlane(in.data[1], in.stride[1], a, cw, b, cw, cw, ch);
        // NV21 stores V first, so the pointers are swapped to keep a as U.
        if (!nv12)
            std::swap(a, b);
        if (libyuv::I420Scale(in.data[0], in.stride[0], a, cw, b, cw, w, h, y, tw, cb, tcw, cr, tcw, tw, th, filter) != 0)
            return false;
        return libyuv::I420ToARGBMatrix(y, tw, cb, tcw, cr, tcw, out, outStride, k, tw, th) == 0;
    }
    case QVideoFrameFormat::Format_P010: {
        // Ten bits a sample: converted at the frame's size, then scaled in RGB.
        uint8_t *rgb = out;
        int rgbStride = outStride;
        if (scaled) {
            // Without scaling libyuv writes straight into target. With scaling, the intermediate
            // RGB is packed at four bytes a pixel and the frame's own size in the scratch buffer.
            rgbStride = 4 * w;
            rgb = scratch(size_t(rgbStride) * h);
        }
        if (libyuv::P010ToARGBMatrix(reinterpret_cast<const uint16_t *>(in.data[0]), in.stride[0] / 2,
                                     reinterpret_cast<const uint16_t *>(in.data[1]), in.stride[1] / 2, rgb, rgbStride, k, w, h) != 0)
            return false;
        // ARGBScale then fills target from the scratch buffer at the target's size.
        return !scaled || libyuv::ARGBScale(rgb, rgbStride, w, h, out, outStride, tw, th, filter) == 0;
    }
    default:
        return false;
    }
}

bool FrameConverter::fallback(const QVideoFrame &frame, QImage &target)
{
    // Qt's conversion, at the frame's own size; it gives a null image when Qt cannot convert.
    const QImage image = frame.toImage();
    if (image.isNull())
        return false;
    QPainter painter(&target);
    // Source mode overwrites target instead of blending, so nothing of the previous picture shows
    // through. Drawing into the target's whole device-independent rectangle stretches the image
    // without keeping its aspect.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), target.deviceIndependentSize()), image);
    return true;
}
