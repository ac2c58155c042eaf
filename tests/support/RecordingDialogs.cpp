#include "RecordingDialogs.h"
