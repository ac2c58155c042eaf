/*
 * Checks FrameConverter against frames whose colours are known in advance. YUV pictures are either
 * built by hand in padded plane memory or allocated through QVideoFrame, then converted into RGB32
 * images at several target sizes. Chosen pixels are compared with the expected RGB within a
 * per-channel tolerance. Each image is first filled with magenta, so any pixel the converter
 * leaves unwritten fails. The tests also cover which matrix and range colourOf picks, refusal of
 * planes that are too short, reuse of one converter, and formats that are converted through the
 * framework instead.
 */
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstring>

#include "platform/FrameConversion.h"

using PF = QVideoFrameFormat::PixelFormat;
// Lets the pixel format be a column of the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)

namespace {
// One colour as three 8-bit samples; for P010, makePicture moves each one into the high byte of a
// 16-bit sample.
struct Yuv {
    int y, u, v;
};

// A frame in memory of our own, laid out as the media backend lays frames
// out: each line padded, each plane exactly as long as its lines need (so
// the sanitizer build catches a read past one). `left` fills the left half
// of the picture, `right` the rest.
struct Picture {
    QVideoFrameFormat format;
    // planes.data points into these vectors. Moving a Picture keeps those pointers valid, but a
    // copy's planes would still point at the original's memory. The third vector stays empty for
    // the two-plane layouts.
    std::vector<uchar> memory[3];
    FrameConverter::Planes planes;
};

Picture makePicture(PF format, QSize size, bool fullRange, Yuv left, Yuv right)
{
    Picture p;
    p.format = QVideoFrameFormat(size, format);
    p.format.setColorRange(fullRange ? QVideoFrameFormat::ColorRange_Full : QVideoFrameFormat::ColorRange_Video);
    // cw and ch round up, so an odd size gets a last chroma column or row that covers one luma
    // sample alone.
    const int w = size.width(), h = size.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
    const bool p010 = format == PF::Format_P010, packed = p010 || format == PF::Format_NV12 || format == PF::Format_NV21;
    const int sample = p010 ? 2 : 1;
    const int planes = packed ? 2 : 3;
    // 4:2:2 keeps full-height chroma, while 4:2:0 halves the number of rows.
    const int rows[3] = {h, format == PF::Format_YUV422P ? h : ch, format == PF::Format_YUV422P ? h : ch};
    // A packed chroma plane holds U and V interleaved, so each line has 2 * cw samples.
    const int columns[3] = {w, packed ? 2 * cw : cw, cw};
    for (int i = 0; i < planes; ++i) {
        // Every line is padded by 8 samples except the last, so the plane ends right after its
        // final sample. For I420 at 65x49 the luma stride is 73, giving 73*48+65 = 3569 bytes; the
        // chroma stride is 41, giving 41*24+33 = 1017 bytes.
        const int rowBytes = columns[i] * sample, stride = rowBytes + 8 * sample;
        p.memory[i].assign(size_t(stride) * (rows[i] - 1) + rowBytes, 0);
        p.planes.data[i] = p.memory[i].data();
        p.planes.stride[i] = stride;
        p.planes.bytes[i] = qsizetype(p.memory[i].size());
        for (int row = 0; row < rows[i]; ++row) {
            for (int x = 0; x < columns[i]; ++x) {
                // In a packed plane two bytes make one chroma sample, so a byte column is halved
                // to find that sample's position.
                const int luma = i == 0 ? x : (packed ? x / 2 : x);
                // The halves line up: at width 65, luma columns below 32 and chroma samples below
                // 16 (33 / 2) take `left`, so chroma 0–15 cover luma 0–31.
                const Yuv c = i == 0 ? (luma < w / 2 ? left : right) : (luma < cw / 2 ? left : right);
                int value = c.y;
                if (i > 0) {
                    // `first` means the even byte of a pair, or plane 1. NV21 and YV12 store V
                    // there, so the inequality gives U to NV12's even bytes and V to NV21's even
                    // bytes and to YV12's plane 1.
                    const bool first = packed ? x % 2 == 0 : i == 1;
                    const bool vFirst = format == PF::Format_NV21 || format == PF::Format_YV12;
                    value = first != vFirst ? c.u : c.v;
                }
                uchar *at = p.memory[i].data() + size_t(row) * stride + size_t(x) * sample;
                if (p010) {
                    // P010 keeps its bits at the top of a native-order 16-bit sample, so the 8-bit
                    // value is shifted up, e.g. 91 becomes 0x5B00.
                    const quint16 v16 = quint16(value << 8);
                    std::memcpy(at, &v16, 2);
                } else {
                    *at = uchar(value);
                }
            }
        }
    }
    return p;
}

// A frame as the framework allocates it, every sample the same.
QVideoFrame makeFrame(PF format, QSize size, Yuv c)
{
    QVideoFrame frame(QVideoFrameFormat(size, format));
    // A failed map returns an invalid frame, which the callers check with isValid.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // The fill covers all mapped bytes, line padding included.
    std::memset(frame.bits(0), c.y, size_t(frame.mappedBytes(0)));
    // NV12's second plane interleaves U and V; the other formats passed here (YUV420P and YUV422P)
    // keep U in plane 1 and V in plane 2.
    if (format == PF::Format_NV12) {
        for (qsizetype i = 0; i + 1 < frame.mappedBytes(1); i += 2)
            frame.bits(1)[i] = uchar(c.u), frame.bits(1)[i + 1] = uchar(c.v);
    } else {
        std::memset(frame.bits(1), c.u, size_t(frame.mappedBytes(1)));
        std::memset(frame.bits(2), c.v, size_t(frame.mappedBytes(2)));
    }
    frame.unmap();
    return frame;
}

// Each channel is checked on its own; alpha is ignored.
bool close(QRgb pixel, QColor expected, int tolerance)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Formats a pixel for the failure messages.
QString text(QRgb p) { return QStringLiteral("(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)); }
} // namespace

class TestFrameConversion : public QObject
{
    Q_OBJECT
private slots:
    void colourRules_data();
    void colourRules();
    void colours_data();
    void colours();
    void scalesIntoTheTargetSize_data();
    void scalesIntoTheTargetSize();
    void framesAsTheFrameworkHoldsThem();
    void otherFormatsGoThroughQt();
};

void TestFrameConversion::colourRules_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("bt709");
    // The rows expect BT.709 exactly when the width reaches 1280 or the height reaches 720:
    // 1279x719 stays BT.601, while 1920x600 and 960x720 switch.
    QTest::newRow("SD") << QSize(720, 576) << false << false;
    QTest::newRow("just below HD") << QSize(1279, 719) << false << false;
    QTest::newRow("720p") << QSize(1280, 720) << false << true;
    QTest::newRow("wide, few lines") << QSize(1920, 600) << false << true;
    QTest::newRow("4:3 with 720 lines") << QSize(960, 720) << true << true;
    QTest::newRow("SD full range") << QSize(640, 480) << true << false;
}

void TestFrameConversion::colourRules()
{
    QFETCH(QSize, size);
    QFETCH(bool, full);
    QFETCH(bool, bt709);
    QVideoFrameFormat format(size, PF::Format_NV12);
    format.setColorRange(full ? QVideoFrameFormat::ColorRange_Full : QVideoFrameFormat::ColorRange_Video);
    const FrameConverter::Colour colour = FrameConverter::colourOf(format);
    QCOMPARE(colour.matrix == FrameConverter::Matrix::Bt709, bt709);
    QCOMPARE(colour.fullRange, full);
    // A frame that says nothing of its range is limited range.
    format.setColorRange(QVideoFrameFormat::ColorRange_Unknown);
    QVERIFY(!FrameConverter::colourOf(format).fullRange);
}

void TestFrameConversion::colours_data()
{
    QTest::addColumn<PF>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QColor>("expected");
    // The samples are the standard encodings of (200, 40, 40), (40, 200, 40)
    // and (40, 40, 200) in the matrix and range each row names; the wrong
    // matrix or range is 14 or more off in some channel. libyuv's blue gain
    // for limited-range BT.709 is 2.0 instead of 2.112 (the bound of its SIMD
    // coefficients): up to 9 off for these colours.
    const QColor red(200, 40, 40), green(40, 200, 40), blue(40, 40, 200);
    QTest::newRow("I420 SD limited, red") << PF::Format_YUV420P << QSize(320, 240) << false << 91 << 104 << 198 << red;
    QTest::newRow("I420 720p limited, green") << PF::Format_YUV420P << QSize(1280, 720) << false << 149 << 74 << 64 << green;
    QTest::newRow("I420 SD full, green") << PF::Format_YUV420P << QSize(320, 240) << true << 134 << 75 << 61 << green;
    QTest::newRow("YV12 SD limited, blue") << PF::Format_YV12 << QSize(320, 240) << false << 66 << 198 << 117 << blue;
    QTest::newRow("NV12 1080p limited, blue") << PF::Format_NV12 << QSize(1920, 1080) << false << 60 << 198 << 122 << blue;
    QTest::newRow("NV12 SD full, red") << PF::Format_NV12 << QSize(640, 360) << true << 88 << 101 << 208 << red;
    QTest::newRow("NV21 SD limited, blue") << PF::Format_NV21 << QSize(320, 240) << false << 66 << 198 << 117 << blue;
    QTest::newRow("I422 720p full, green") << PF::Format_YUV422P << QSize(1280, 720) << true << 154 << 66 << 55 << green;
    QTest::newRow("P010 720p limited, red") << PF::Format_P010 << QSize(1280, 720) << false << 80 << 112 << 198 << red;
    // Limited range stretches 16–235 to 0–255, but full range leaves luma 16 at 16 in the grey
    // row, so a converter that ignores the range flag fails one of these three rows.
    QTest::newRow("limited white") << PF::Format_YUV420P << QSize(320, 240) << false << 235 << 128 << 128 << QColor(255, 255, 255);
    QTest::newRow("limited black") << PF::Format_YUV420P << QSize(320, 240) << false << 16 << 128 << 128 << QColor(0, 0, 0);
    QTest::newRow("full-range grey") << PF::Format_NV12 << QSize(320, 240) << true << 16 << 128 << 128 << QColor(16, 16, 16);
}

void TestFrameConversion::colours()
{
    QFETCH(PF, format);
    QFETCH(QSize, size);
    QFETCH(bool, full);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QColor, expected);
    const Yuv c{y, u, v};
    // Both halves get the same colour, so every pixel should match `expected`.
    const Picture picture = makePicture(format, size, full, c, c);
    // Every format in the table must be one the converter handles itself.
    QVERIFY(FrameConverter::converts(format));
    // At the frame's own size and scaled down and up.
    for (QSize target : {size, size * 3 / 4, size * 3 / 2}) {
        // For 320x240 the targets are 320x240, 240x180 and 480x360.
        QImage image(target, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // A fresh converter for each size; reuse of one converter is tested in
        // scalesIntoTheTargetSize.
        FrameConverter converter;
        QVERIFY(converter.convert(picture.format, picture.planes, image));
        QCOMPARE(image.size(), target);
        for (QPoint p : {QPoint(0, 0), QPoint(target.width() / 2, target.height() / 2), QPoint(target.width() - 1, target.height() - 1)})
            QVERIFY2(close(image.pixel(p), expected, 10), qPrintable(text(image.pixel(p)) + QStringLiteral(" at %1,%2 of %3x%4").arg(p.x()).arg(p.y()).arg(target.width()).arg(target.height())));
    }
}

void TestFrameConversion::scalesIntoTheTargetSize_data()
{
    QTest::addColumn<PF>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("target");
    // Odd sizes: the last chroma column and row cover one luma sample.
    QTest::newRow("I420 down") << PF::Format_YUV420P << QSize(65, 49) << QSize(33, 17);
    QTest::newRow("I420 up") << PF::Format_YUV420P << QSize(65, 49) << QSize(301, 151);
    QTest::newRow("YV12 up") << PF::Format_YV12 << QSize(64, 48) << QSize(161, 91);
    QTest::newRow("NV12 down") << PF::Format_NV12 << QSize(65, 49) << QSize(33, 17);
    QTest::newRow("NV21 up") << PF::Format_NV21 << QSize(64, 48) << QSize(161, 91);
    QTest::newRow("I422 up") << PF::Format_YUV422P << QSize(65, 49) << QSize(161, 91);
    // At 66x50, P010 chroma lines hold 66 two-byte samples: 132 bytes, with a stride of 148.
    QTest::newRow("P010 down") << PF::Format_P010 << QSize(66, 50) << QSize(33, 17);
}

void TestFrameConversion::scalesIntoTheTargetSize()
{
    QFETCH(PF, format);
    QFETCH(QSize, size);
    QFETCH(QSize, target);
    // Red on the left, blue on the right (BT.601, limited range).
    const Picture picture = makePicture(format, size, false, {91, 104, 198}, {66, 198, 117});
    FrameConverter converter;
    QImage image(target, QImage::Format_RGB32);
    // Twice into the same image: the kept buffers are reused.
    for (int round = 0; round < 2; ++round) {
        image.fill(Qt::magenta);
        QVERIFY(converter.convert(picture.format, picture.planes, image));
        // An eighth in from each edge stays clear of the middle, where scaling blends the two
        // halves; for a width of 33, x1 is 4 and x2 is 28.
        const int x1 = target.width() / 8, x2 = target.width() - 1 - target.width() / 8;
        for (int yy : {0, target.height() / 2, target.height() - 1}) {
            QVERIFY2(close(image.pixel(x1, yy), QColor(200, 40, 40), 10), qPrintable(text(image.pixel(x1, yy))));
            QVERIFY2(close(image.pixel(x2, yy), QColor(40, 40, 200), 10), qPrintable(text(image.pixel(x2, yy))));
        }
    }
    // Planes shorter than the layout needs are not read.
    Picture cut = makePicture(format, size, false, {91, 104, 198}, {66, 198, 117});
    // One byte missing from the second plane is enough for convert to refuse, even on a converter
    // that succeeded twice before. The magenta left at 0,0 shows nothing was written.
    cut.planes.bytes[1] -= 1;
    image.fill(Qt::magenta);
    QVERIFY(!converter.convert(cut.format, cut.planes, image));
    QCOMPARE(image.pixel(0, 0), QColor(Qt::magenta).rgb());
}

void TestFrameConversion::framesAsTheFrameworkHoldsThem()
{
    // Mapped from a frame: the usual layouts are converted here...
    for (PF format : {PF::Format_YUV420P, PF::Format_NV12}) {
        QVideoFrame frame = makeFrame(format, QSize(64, 48), {131, 81, 69});
        QVERIFY(frame.isValid());
        QImage image(QSize(96, 54), QImage::Format_RGB32);
        FrameConverter converter;
        QVERIFY(converter.convert(frame, image));
        // The centre of the 96x54 target is checked against green.
        QVERIFY2(close(image.pixel(48, 27), QColor(40, 200, 40), 10), qPrintable(text(image.pixel(48, 27))));
    }
    // ...and one whose planes do not hold the usual lines (the framework's
    // own 4:2:2 buffers) is left to the framework's conversion.
    QVideoFrame frame = makeFrame(PF::Format_YUV422P, QSize(64, 48), {131, 81, 69});
    QVERIFY(frame.isValid());
    // The framework's own conversion is the reference here, within 2 per channel.
    const QImage qt = frame.toImage();
    QVERIFY(!qt.isNull());
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    FrameConverter converter;
    QVERIFY(converter.convert(frame, image));
    QVERIFY2(close(image.pixel(32, 24), qt.pixel(32, 24), 2), qPrintable(text(image.pixel(32, 24))));
}

void TestFrameConversion::otherFormatsGoThroughQt()
{
    // converts being false sends BGRA through the framework, yet convert still succeeds and scales
    // to 100x30.
    QVERIFY(!FrameConverter::converts(PF::Format_BGRA8888));
    QVideoFrame frame(QVideoFrameFormat(QSize(64, 48), PF::Format_BGRA8888));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    for (int row = 0; row < 48; ++row) {
        uchar *line = frame.bits(0) + row * frame.bytesPerLine(0);
        for (int x = 0; x < 64; ++x) {
            // The bytes are in B, G, R, A order, so each pixel is R 40, G 200, B 40.
            const uchar bgra[4] = {40, 200, 40, 255};
            std::memcpy(line + 4 * x, bgra, 4);
        }
    }
    frame.unmap();
    QImage image(QSize(100, 30), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    FrameConverter converter;
    QVERIFY(converter.convert(frame, image));
    for (QPoint p : {QPoint(0, 0), QPoint(50, 15), QPoint(99, 29)})
        QVERIFY2(close(image.pixel(p), QColor(40, 200, 40), 6), qPrintable(text(image.pixel(p))));
    // An invalid frame or target converts nothing.
    QImage none;
    QVERIFY(!converter.convert(frame, none));
    QVERIFY(!converter.convert(QVideoFrame(), image));
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestFrameConversion)
#include "tst_frameconversion.moc"
