#pragma once

#include <QPixmap>

// The pictures the sign-in windows paint, or null pixmaps while the
// program's image set is not part of the build.
#if __has_include("app/Images.h")
#include "app/Images.h"
namespace AccountPictures {
inline QPixmap bluebg() { return Images::bluebg(); }
inline QPixmap KestrovaLogo() { return Images::KestrovaLogo(); }
} // namespace AccountPictures
#else
namespace AccountPictures {
inline QPixmap bluebg() { return QPixmap(); }
inline QPixmap KestrovaLogo() { return QPixmap(); }
} // namespace AccountPictures
#endif
