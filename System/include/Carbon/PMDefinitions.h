// Printing geometry: a rectangle in points as doubles.
#pragma once

struct PMRect {
    double top;
    double left;
    double bottom;
    double right;
};
