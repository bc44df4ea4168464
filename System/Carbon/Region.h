// The inside of a QuickDraw region handle.
#pragma once

#include <Carbon/QuickDraw.h>

#include <vector>

struct OpaqueRgnHandle {
    std::vector<Rect> rects;
};
