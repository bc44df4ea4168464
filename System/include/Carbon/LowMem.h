// The system's keyboard settings that views read: how long a held key (or
// a held button that repeats like one) waits before it repeats, and how
// often it repeats then, in ticks (sixtieths of a second).
#pragma once

#include <MacTypes.h>

SInt16 LMGetKeyThresh();
SInt16 LMGetKeyRepThresh();
