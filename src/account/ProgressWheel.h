#pragma once

// The wheel lives in base/ (windows of every layer wait with it); this name
// stays for the files that still include it from here.
#include "base/ProgressWheel.h"
