// Controls (views). The view tree comes with the views and windows; here a
// control is an HIObject with its target.
#pragma once

#include <Carbon/HIObject.h>

typedef struct OpaqueControlRef* ControlRef;
using ControlPartCode = SInt16;

EventTargetRef GetControlEventTarget(ControlRef control);
