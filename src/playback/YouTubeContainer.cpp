#include "YouTubeContainer.h"

YouTubeContainer::YouTubeContainer(QWidget *parent) : QWidget(parent) {}
