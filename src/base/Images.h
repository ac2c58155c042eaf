#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// The program's pictures. Each accessor loads its picture on first use from
// the PNG files compiled into the program (":/images/<name>.png", "@2x",
// "@3x"), picking the file that fits the screen's scale factor, and keeps it
// for the rest of the run. A failed load is tried again at the next call.
namespace Images {

QPixmap bluebg();
QPixmap KestrovaLogo();
QPixmap listYouTubeSmall();
QPixmap listFileSmall();
QPixmap listEduSmall();
QPixmap listMarketingSmall();
QPixmap PlayButton();
QPixmap playButtonGreen();
QPixmap warningImage();
QPixmap AddGreetings();
QPixmap AddPatientEducation();
QPixmap AddPromotion();
QPixmap AddYourOwnVideos();
QPixmap AddYouTubeVideo();
QPixmap TVScreen();
QPixmap CreateYourOwn();
QPixmap yourplaylist();
QPixmap previewvideo();
QPixmap helpcenter();
QPixmap reddot();

// Every picture name, in the order above.
QStringList names();
// The picture of that name (an empty pixmap for an unknown name).
QPixmap byName(const QString &name);
// The file names of a picture, base first ("bluebg" and "TVScreen" have one).
QStringList fileNames(const QString &name);

// Test hooks: the files opened so far, in order; forgetting every loaded
// picture; the folder the files come from ("" = the compiled-in resources);
// the scale factor to load for (0 = the screen's).
QStringList openedFilesForTests();
void resetForTests();
void setDirectoryForTests(const QString &directory);
void setScaleForTests(qreal scale);

} // namespace Images
