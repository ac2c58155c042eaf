// The picture set: every file compiled in at its resolutions and sizes, one
// load per picture, the choice of file for the scale factor, and a look at
// each picture (shots/pictures/).
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "base/Images.h"

namespace {
// The compiled-in pictures are read from the Qt resource prefix ":/images/", so these checks look
// at the resources and not at Images.
QString resourceFile(const QString &file) { return QStringLiteral(":/images/") + file; }

// Writes a small PNG of the given colour and size.
void writePng(const QString &path, QSize size, QColor colour)
{
    // ARGB32 gives the saved PNG an alpha channel. save picks the format from the ".png" suffix,
    // and QVERIFY fails the running test if writing fails.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}
} // namespace

class TestImages : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

private slots:
    // Clears the folder override and the scale before each test, using the same values that
    // cleanupTestCase restores. loadedOnceAndKept and fileForScale expect openedFilesForTests to
    // list only their own loads, and they rely on this reset for that.
    void init()
    {
        Images::setDirectoryForTests(QString());
        Images::setScaleForTests(0);
    }

    void cleanupTestCase()
    {
        Images::setDirectoryForTests(QString());
        Images::setScaleForTests(0);
    }

    void everyPictureAtItsResolutions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // Sized for where the windows use them.
        QTest::newRow("bluebg") << "bluebg" << QSize(1200, 600);
        QTest::newRow("KestrovaLogo") << "KestrovaLogo" << QSize(212, 36);
        QTest::newRow("listYouTubeSmall") << "listYouTubeSmall" << QSize(48, 48);
        QTest::newRow("listFileSmall") << "listFileSmall" << QSize(48, 48);
        QTest::newRow("listEduSmall") << "listEduSmall" << QSize(48, 48);
        QTest::newRow("listMarketingSmall") << "listMarketingSmall" << QSize(48, 48);
        QTest::newRow("PlayButton") << "PlayButton" << QSize(64, 64);
        QTest::newRow("playButtonGreen") << "playButtonGreen" << QSize(32, 32);
        QTest::newRow("warningImage") << "warningImage" << QSize(32, 32);
        QTest::newRow("AddGreetings") << "AddGreetings" << QSize(264, 40);
        QTest::newRow("AddPatientEducation") << "AddPatientEducation" << QSize(264, 40);
        QTest::newRow("AddPromotion") << "AddPromotion" << QSize(264, 40);
        QTest::newRow("AddYourOwnVideos") << "AddYourOwnVideos" << QSize(264, 40);
        QTest::newRow("AddYouTubeVideo") << "AddYouTubeVideo" << QSize(264, 40);
        QTest::newRow("TVScreen") << "TVScreen" << QSize(411, 226);
        QTest::newRow("CreateYourOwn") << "CreateYourOwn" << QSize(169, 58);
        QTest::newRow("yourplaylist") << "yourplaylist" << QSize(142, 30);
        QTest::newRow("previewvideo") << "previewvideo" << QSize(169, 30);
        QTest::newRow("helpcenter") << "helpcenter" << QSize(142, 30);
        QTest::newRow("reddot") << "reddot" << QSize(58, 10);
    }

    void everyPictureAtItsResolutions()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        // bluebg and TVScreen ship at 1x only. Each has one file, no larger siblings in the
        // resources, and no alpha requirement.
        const bool single = name == QLatin1String("bluebg") || name == QLatin1String("TVScreen");
        const QStringList files = Images::fileNames(name);
        // fileNames lists the base file first, then @2x and @3x. Index i therefore holds size × (i
        // + 1): for PlayButton that is 64, 128 and 192 pixels.
        QCOMPARE(files.size(), single ? 1 : 3);
        QCOMPARE(files.first(), name + QStringLiteral(".png"));
        for (int i = 0; i < files.size(); ++i) {
            QImage image(resourceFile(files.at(i)));
            QVERIFY2(!image.isNull(), qPrintable(files.at(i)));
            QCOMPARE(image.size(), size * (i + 1));
            // Pictures with several resolutions must carry alpha. The 1x-only ones may be opaque.
            QVERIFY(image.hasAlphaChannel() || single);
        }
        if (single) {
            QVERIFY(!QFile::exists(resourceFile(name + QStringLiteral("@2x.png"))));
            QVERIFY(!QFile::exists(resourceFile(name + QStringLiteral("@3x.png"))));
        }
        // The accessor gives the picture at its natural size in device-independent pixels.
        Images::setScaleForTests(2);
        const QPixmap pixmap = Images::byName(name);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), size);
        QCOMPARE(pixmap.devicePixelRatio(), single ? 1.0 : 2.0);
    }

    void twentyPicturesAndAccessors()
    {
        QCOMPARE(Images::names().size(), 20);
        QList<QPixmap (*)()> accessors = {
            Images::bluebg,          Images::KestrovaLogo,     Images::listYouTubeSmall,   Images::listFileSmall,
            Images::listEduSmall,    Images::listMarketingSmall, Images::PlayButton,       Images::playButtonGreen,
            Images::warningImage,    Images::AddGreetings,     Images::AddPatientEducation, Images::AddPromotion,
            Images::AddYourOwnVideos, Images::AddYouTubeVideo,  Images::TVScreen,          Images::CreateYourOwn,
            Images::yourplaylist,    Images::previewvideo,     Images::helpcenter,         Images::reddot};
        QCOMPARE(accessors.size(), Images::names().size());
        for (int i = 0; i < accessors.size(); ++i) {
            const QPixmap p = accessors.at(i)();
            QVERIFY(!p.isNull());
            // Equal cacheKeys show that the accessor and byName hand out the same kept pixmap, not
            // two separate loads.
            QCOMPARE(p.cacheKey(), Images::byName(Images::names().at(i)).cacheKey());
        }
    }

    void loadedOnceAndKept()
    {
        Images::setScaleForTests(1);
        const QPixmap first = Images::KestrovaLogo();
        const QPixmap second = Images::KestrovaLogo();
        // 52 calls in all open the file once: every call after the first returns the kept pixmap,
        // with the same cacheKey.
        QCOMPARE(first.cacheKey(), second.cacheKey());
        for (int i = 0; i < 50; ++i)
            Images::KestrovaLogo();
        QCOMPARE(Images::openedFilesForTests(), QStringList(QStringLiteral("KestrovaLogo.png")));
        Images::listEduSmall();
        Images::listEduSmall();
        // A second picture adds exactly one opened file, however often it is asked for.
        QCOMPARE(Images::openedFilesForTests().size(), 2);
    }

    void fileForScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qreal>("ratio");
        // The scale is rounded up to the next file that exists and capped at @3x: 1.25 takes @2x,
        // 2.5 takes @3x, and 4 still takes @3x. The ratio is the factor of the file chosen, not
        // the screen scale.
        QTest::newRow("1x") << qreal(1) << "PlayButton.png" << qreal(1);
        QTest::newRow("1.25x") << qreal(1.25) << "PlayButton@2x.png" << qreal(2);
        QTest::newRow("2x") << qreal(2) << "PlayButton@2x.png" << qreal(2);
        QTest::newRow("2.5x") << qreal(2.5) << "PlayButton@3x.png" << qreal(3);
        QTest::newRow("4x") << qreal(4) << "PlayButton@3x.png" << qreal(3);
    }

    void fileForScale()
    {
        QFETCH(qreal, scale);
        QFETCH(QString, file);
        QFETCH(qreal, ratio);
        Images::setScaleForTests(scale);
        const QPixmap p = Images::PlayButton();
        QCOMPARE(Images::openedFilesForTests(), QStringList(file));
        QCOMPARE(p.devicePixelRatio(), ratio);
        // Whatever file is chosen, the logical size stays 64×64. For example, @3x is 192 pixels at
        // ratio 3.
        QCOMPARE(p.deviceIndependentSize().toSize(), QSize(64, 64));
    }

    void singleSizePicturesNeverLookFurther()
    {
        // Even with larger files lying beside it, a 1x-only picture loads its base file.
        QVERIFY(mDir.isValid());
        writePng(mDir.filePath(QStringLiteral("bluebg.png")), QSize(12, 6), Qt::blue);
        writePng(mDir.filePath(QStringLiteral("bluebg@2x.png")), QSize(24, 12), Qt::red);
        writePng(mDir.filePath(QStringLiteral("bluebg@3x.png")), QSize(36, 18), Qt::red);
        // Loads now come from this temporary folder instead of the resources.
        Images::setDirectoryForTests(mDir.path());
        Images::setScaleForTests(3);
        const QPixmap p = Images::bluebg();
        QCOMPARE(Images::openedFilesForTests(), QStringList(QStringLiteral("bluebg.png")));
        // p.size() is in device pixels: 12×6 at ratio 1 means the base file was used even at scale
        // 3.
        QCOMPARE(p.size(), QSize(12, 6));
        QCOMPARE(p.devicePixelRatio(), 1.0);
        QCOMPARE(p.toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    void missingFilesFallBackAndFailuresRetry()
    {
        // An empty folder, so no picture has any file.
        QTemporaryDir dir;
        Images::setDirectoryForTests(dir.path());
        Images::setScaleForTests(3);
        // No file at all: no picture, and nothing kept.
        QVERIFY(Images::reddot().isNull());
        QVERIFY(Images::openedFilesForTests().isEmpty());
        // Only the 1x file: drawn from it, at scale 1.
        writePng(dir.filePath(QStringLiteral("reddot.png")), QSize(58, 10), Qt::red);
        // At scale 3 with only the 1x file present, the base file is used at ratio 1.
        QPixmap p = Images::reddot();
        QVERIFY(!p.isNull());
        QCOMPARE(p.devicePixelRatio(), 1.0);
        QCOMPARE(Images::openedFilesForTests(), QStringList(QStringLiteral("reddot.png")));
        // A file that is no picture is passed over for the next one.
        QFile broken(dir.filePath(QStringLiteral("warningImage@3x.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a png");
        broken.close();
        writePng(dir.filePath(QStringLiteral("warningImage@2x.png")), QSize(64, 64), Qt::yellow);
        p = Images::warningImage();
        QCOMPARE(p.devicePixelRatio(), 2.0);
        QCOMPARE(p.deviceIndependentSize().toSize(), QSize(32, 32));
    }

    void unknownName()
    {
        // An unknown name gives a null pixmap and no file names.
        QVERIFY(Images::byName(QStringLiteral("nothing")).isNull());
        QVERIFY(Images::fileNames(QStringLiteral("nothing")).isEmpty());
    }

    // Each picture on the backdrop it is drawn on, to look at.
    void renderEachPicture()
    {
        // Scale 2 loads the @2x files, so each shot shows the pictures at double detail.
        Images::setScaleForTests(2);
        // The shots go under the build folder given by KTV_BINARY_DIR, a string-literal macro
        // joined to the path at compile time.
        const QString folder = QStringLiteral(KTV_BINARY_DIR "/shots/pictures");
        QVERIFY(QDir().mkpath(folder));
        const QStringList onLight = {QStringLiteral("listYouTubeSmall"), QStringLiteral("listFileSmall"),
                                     QStringLiteral("listEduSmall"), QStringLiteral("listMarketingSmall")};
        const QStringList onBlack = {QStringLiteral("TVScreen"), QStringLiteral("reddot"),
                                     QStringLiteral("PlayButton")};
        for (const QString &name : Images::names()) {
            const QPixmap p = Images::byName(name);
            const QSize size = p.deviceIndependentSize().toSize();
            // The canvas is twice the logical size and carries ratio 2, so drawPixmap at (0, 0)
            // fills it at 2x.
            QImage shot(size * 2, QImage::Format_ARGB32);
            shot.setDevicePixelRatio(2);
            // The backdrop is light grey for the list icons, black for the TV screen, red dot and
            // play button, and dark blue for every other picture.
            shot.fill(onLight.contains(name) ? QColor(239, 242, 242)
                      : onBlack.contains(name) ? QColor(Qt::black)
                                               : QColor(0x12, 0x33, 0x70));
            QPainter painter(&shot);
            painter.drawPixmap(0, 0, p);
            painter.end();
            QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }
};

// QPixmap needs a GUI application, so this test uses the full main instead of the GUI-less one.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
