#include "ZEKUContainer.h"

ZEKUContainer::ZEKUContainer(QWidget *parent) : QWidget(parent) {}
