// QuickDraw rectangles as value types: Rectangle over a Rect of 16-bit
// coordinates, Rectangle32 with 32-bit ones.
#pragma once

#include <Carbon/PMDefinitions.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstdint>

namespace MacFramework {

class Rectangle : public Rect {
public:
    Rectangle();
    Rectangle(short left, short top, short width, short height);
    Rectangle(const Rect& r);
    // Each edge truncated toward zero (and held to the 16-bit range).
    Rectangle(const PMRect& r);
    Rectangle(const CGRect& r);

    bool Contains(const Rect& r) const;
    bool Contains(Point p) const;
    bool Intersects(const Rect& r) const;
    // This becomes the intersection; true when it is not empty.
    bool Intersect(const Rectangle& r);

    void SetRect(PMRect& out) const;

    // Moves each edge inward by its margin.
    void Inset(const Rect& margins);
    void Inset(short d);
    void Inset(short left, short top, short right, short bottom);
};

class Rectangle32 {
public:
    Rectangle32();
    Rectangle32(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    Rectangle32(const Rect& r);

    // Each edge as the low 16 bits of its value, without clamping.
    operator Rect() const;

    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

} // namespace MacFramework
