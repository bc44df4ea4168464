// MacFramework::Bounds and MacFramework::Location: a rectangle and a point
// tagged with the coordinate system they are in; when two meet, the other
// one is converted into this one's system first.
#pragma once

#include "Interface/Drawing/CoordinateSystem.h"

#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGGeometry.h>

namespace MacFramework {

class Location {
public:
    // A QuickDraw point mirroring a location: h and v are its coordinates
    // truncated toward zero and held to the 16-bit range (NaN gives 0); the
    // destructor writes h and v back, so a QuickDraw call may move the point.
    class PointValue : public Point {
    public:
        explicit PointValue(Location& location);
        ~PointValue();
        PointValue(const PointValue&) = delete;
        PointValue& operator=(const PointValue&) = delete;

    private:
        Location& mLocation;
    };

    Location(CGPoint point, CoordinateSystem system);
    Location(float x, float y, CoordinateSystem system);
    Location(Point point, CoordinateSystem system);
    // The other location converted into the target system.
    Location(const Location& other, CoordinateSystem target);

    PointValue AsPoint() { return PointValue(*this); }

    friend bool operator==(const Location& a, const Location& b);
    friend bool operator!=(const Location& a, const Location& b) { return !(a == b); }

    CGPoint mPoint;
    CoordinateSystem mSystem;
};

class Bounds {
public:
    Bounds(const CGRect& rect, CoordinateSystem system);
    Bounds(float x, float y, float width, float height, CoordinateSystem system);
    Bounds(const Rect& rect, CoordinateSystem system);
    // The other bounds converted into the target system.
    Bounds(const Bounds& other, CoordinateSystem target);

    bool IsEmpty() const;
    bool IsNull() const;
    bool Contains(const Location& location) const;
    bool Contains(const Bounds& other) const;
    bool Intersects(const Bounds& other) const;
    Bounds Inset(float dx, float dy) const;
    Bounds Offset(float dx, float dy) const;
    Bounds Union(const Bounds& other) const;
    Bounds Intersection(const Bounds& other) const;

    friend bool operator==(const Bounds& a, const Bounds& b);
    friend bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

    CGRect mRect;
    CoordinateSystem mSystem;
};

} // namespace MacFramework
