#pragma once

// The canvas lives in base/ (windows of every layer draw on it); this name
// stays for the files that still include it from here.
#include "base/Canvas.h"
