/*
 * Provides _Initialize with an empty body, so calling it has no effect.
 */
#include "FileTypes.h"

void FileTypes::_Initialize() {}
