/*
 * Loads named pictures lazily and caches them for the run. Each accessor goes through picture,
 * which checks the cache, finds the name in the table, and has load choose among the picture's one
 * or three PNG files by scale factor. Only successful loads are cached. The test hooks change the
 * folder or scale and then empty both the cache and the list of opened files, because cached
 * pixmaps were chosen for the old settings.
 */
#include "Images.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <cmath>

namespace {

// The pictures in accessor order; the two backgrounds come in one size only.
struct Picture {
    const char *name;
    // True for pictures that have only the base file, with no @2x or @3x variants.
    bool singleSize;
};

const Picture kPictures[] = {
    {"bluebg", true},          {"KestrovaLogo", false},     {"listYouTubeSmall", false},
    {"listFileSmall", false},  {"listEduSmall", false},     {"listMarketingSmall", false},
    {"PlayButton", false},     {"playButtonGreen", false},  {"warningImage", false},
    {"AddGreetings", false},   {"AddPatientEducation", false}, {"AddPromotion", false},
    {"AddYourOwnVideos", false}, {"AddYouTubeVideo", false}, {"TVScreen", true},
    {"CreateYourOwn", false},  {"yourplaylist", false},     {"previewvideo", false},
    {"helpcenter", false},     {"reddot", false},
};

QHash<QString, QPixmap> gCache;
// Every file that existed and was opened, including ones whose decode then failed.
QStringList gOpened;
QString gDirectory;
qreal gScale = 0;

const Picture *find(const QString &name)
{
    for (const Picture &p : kPictures) {
        if (name == QLatin1String(p.name))
            return &p;
    }
    return nullptr;
}

QString folder() { return gDirectory.isEmpty() ? QStringLiteral(":/images") : gDirectory; }

qreal wantedScale()
{
    if (gScale > 0)
        return gScale;
    // Without a GUI application object, the scale falls back to 1.
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// One file of the picture, chosen for the scale factor: the nearest size at or
// above it, else the largest below; files that are missing are passed over so
// the picture draws from whichever of its files exist.
QPixmap load(const Picture &picture)
{
    const QStringList files = Images::fileNames(QString::fromLatin1(picture.name));
    // The index is ceil(scale) - 1, clamped to the files present: a scale of 1.5 or 2 picks index
    // 1 (@2x), 3.5 picks 2 (@3x), and a one-file picture always picks 0.
    const int wanted = qBound(0, int(std::ceil(wantedScale())) - 1, int(files.size()) - 1);
    QList<int> order;
    for (int i = wanted; i < files.size(); ++i)
        order << i;
    // The search order is the wanted size, then larger sizes upward, then smaller sizes downward;
    // for index 1 of three files that is 1, 2, 0.
    for (int i = wanted - 1; i >= 0; --i)
        order << i;

    const QDir dir(folder());
    for (int index : order) {
        const QString path = dir.filePath(files.at(index));
        if (!QFile::exists(path))
            continue;
        gOpened << files.at(index);
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull())
            continue;
        QPixmap pixmap = QPixmap::fromImage(image);
        // A ratio equal to the file's multiplier makes an @2x or @3x image draw at the same
        // logical size as the base file.
        pixmap.setDevicePixelRatio(index + 1);
        return pixmap;
    }
    return QPixmap();
}

QPixmap picture(const char *name)
{
    const QString key = QString::fromLatin1(name);
    auto it = gCache.constFind(key);
    if (it != gCache.constEnd())
        return it.value();
    const Picture *p = find(key);
    if (!p)
        return QPixmap();
    QPixmap loaded = load(*p);
    if (!loaded.isNull())
        gCache.insert(key, loaded);
    return loaded;
}

} // namespace

QPixmap Images::bluebg() { return picture("bluebg"); }
QPixmap Images::KestrovaLogo() { return picture("KestrovaLogo"); }
QPixmap Images::listYouTubeSmall() { return picture("listYouTubeSmall"); }
QPixmap Images::listFileSmall() { return picture("listFileSmall"); }
QPixmap Images::listEduSmall() { return picture("listEduSmall"); }
QPixmap Images::listMarketingSmall() { return picture("listMarketingSmall"); }
QPixmap Images::PlayButton() { return picture("PlayButton"); }
QPixmap Images::playButtonGreen() { return picture("playButtonGreen"); }
QPixmap Images::warningImage() { return picture("warningImage"); }
QPixmap Images::AddGreetings() { return picture("AddGreetings"); }
QPixmap Images::AddPatientEducation() { return picture("AddPatientEducation"); }
QPixmap Images::AddPromotion() { return picture("AddPromotion"); }
QPixmap Images::AddYourOwnVideos() { return picture("AddYourOwnVideos"); }
QPixmap Images::AddYouTubeVideo() { return picture("AddYouTubeVideo"); }
QPixmap Images::TVScreen() { return picture("TVScreen"); }
QPixmap Images::CreateYourOwn() { return picture("CreateYourOwn"); }
QPixmap Images::yourplaylist() { return picture("yourplaylist"); }
QPixmap Images::previewvideo() { return picture("previewvideo"); }
QPixmap Images::helpcenter() { return picture("helpcenter"); }
QPixmap Images::reddot() { return picture("reddot"); }

QStringList Images::names()
{
    QStringList list;
    for (const Picture &p : kPictures)
        list << QString::fromLatin1(p.name);
    return list;
}

QPixmap Images::byName(const QString &name)
{
    const Picture *p = find(name);
    return p ? picture(p->name) : QPixmap();
}

QStringList Images::fileNames(const QString &name)
{
    const Picture *p = find(name);
    if (!p)
        return QStringList();
    // The base file comes first so that its index matches scale 1, with the @2x and @3x files
    // following at indices 1 and 2.
    QStringList files{name + QStringLiteral(".png")};
    if (!p->singleSize)
        files << name + QStringLiteral("@2x.png") << name + QStringLiteral("@3x.png");
    return files;
}

QStringList Images::openedFilesForTests() { return gOpened; }

void Images::resetForTests()
{
    gCache.clear();
    // Only clears; the folder and scale settings are kept.
    gOpened.clear();
}

void Images::setDirectoryForTests(const QString &directory)
{
    gDirectory = directory;
    resetForTests();
}

void Images::setScaleForTests(qreal scale)
{
    gScale = scale;
    resetForTests();
}
