// Windows. The window server model comes with the views and windows; here a
// window is an HIObject with its target.
#pragma once

#include <Carbon/HIObject.h>

typedef struct OpaqueWindowPtr* WindowRef;

EventTargetRef GetWindowEventTarget(WindowRef window);
