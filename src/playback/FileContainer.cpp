#include "FileContainer.h"

FileContainer::FileContainer(QWidget *parent) : QWidget(parent) {}
