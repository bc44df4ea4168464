// The inside of a QuickDraw region handle.
#pragma once

#include <Carbon/QuickDraw.h>

#include <vector>

// Canonical rectangles: bands from top to bottom, spans from left to right.
struct OpaqueRgnHandle {
    std::vector<Rect> rects;
};
