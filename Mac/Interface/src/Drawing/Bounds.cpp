/*
 * Tags points and rectangles with a coordinate system and converts between systems on demand.
 * Conversions go through Moved, which asks CoordinateSystem for the offset between the two systems
 * and adds it. In a two-operand test or combination the second operand is first rebuilt in the
 * system of the first, and a resulting Bounds keeps that first system. PointValue is the bridge to
 * QuickDraw: it copies a Location out on construction and back on destruction.
 */
#include "Interface/Drawing/Bounds.h"

#include <cmath>
#include <limits>

namespace MacFramework {

namespace {

// The NaN test comes first because NaN fails both range comparisons and would reach the cast. The
// limits are applied before the cast since converting an out-of-range floating value to short is
// undefined. So 40000 gives 32767 and -3.7 gives -3.
short ToShort(CGFloat value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= std::numeric_limits<short>::max()) {
        return std::numeric_limits<short>::max();
    }
    if (value <= std::numeric_limits<short>::min()) {
        return std::numeric_limits<short>::min();
    }
    return static_cast<short>(value);
}

CGPoint Moved(CGPoint point, CoordinateSystem from, CoordinateSystem to) {
    // This difference is the position of from's origin in to's coordinates. If that is (10, 20),
    // the point (5, 5) becomes (15, 25).
    CGPoint delta = to - from;
    return CGPointMake(point.x + delta.x, point.y + delta.y);
}

} // namespace

// y is passed first because a QuickDraw Point stores v before h. The Location is held by
// reference, so it must outlive this object.
Location::PointValue::PointValue(Location& location)
    : Point{ToShort(location.mPoint.y), ToShort(location.mPoint.x)}
    , mLocation(location) {}

Location::PointValue::~PointValue() {
    mLocation.mPoint = CGPointMake(h, v);
}

Location::Location(CGPoint point, CoordinateSystem system)
    : mPoint(point)
    , mSystem(system) {}

Location::Location(float x, float y, CoordinateSystem system)
    : mPoint(CGPointMake(x, y))
    , mSystem(system) {}

Location::Location(Point point, CoordinateSystem system)
    : mPoint(CGPointMake(point.h, point.v))
    , mSystem(system) {}

Location::Location(const Location& other, CoordinateSystem target)
    : mPoint(Moved(other.mPoint, other.mSystem, target))
    , mSystem(target) {}

bool operator==(const Location& a, const Location& b) {
    // The comparison is exact, with no tolerance for rounding in the conversion.
    return CGPointEqualToPoint(a.mPoint, Location(b, a.mSystem).mPoint);
}

Bounds::Bounds(const CGRect& rect, CoordinateSystem system)
    : mRect(rect)
    , mSystem(system) {}

Bounds::Bounds(float x, float y, float width, float height, CoordinateSystem system)
    : mRect(CGRectMake(x, y, width, height))
    , mSystem(system) {}

// The short edges are promoted to int before the subtraction, so a rectangle from -32768 to 32767
// gets its full width of 65535.
Bounds::Bounds(const Rect& rect, CoordinateSystem system)
    : mRect(CGRectMake(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top))
    , mSystem(system) {}

Bounds::Bounds(const Bounds& other, CoordinateSystem target)
    : mRect(other.mRect)
    , mSystem(target) {
    // Systems are treated as differing by a shift alone, so the size stays as copied. A null
    // rectangle has an infinite origin, which a finite shift leaves null.
    mRect.origin = Moved(other.mRect.origin, other.mSystem, target);
}

bool Bounds::IsEmpty() const {
    return CGRectIsEmpty(mRect);
}

bool Bounds::IsNull() const {
    return CGRectIsNull(mRect);
}

bool Bounds::Contains(const Location& location) const {
    // Quartz counts the minimum edges as inside and the maximum edges as outside: x from 0 with
    // width 10 contains 0 but not 10.
    return CGRectContainsPoint(mRect, Location(location, mSystem).mPoint);
}

bool Bounds::Contains(const Bounds& other) const {
    return CGRectContainsRect(mRect, Bounds(other, mSystem).mRect);
}

bool Bounds::Intersects(const Bounds& other) const {
    return CGRectIntersectsRect(mRect, Bounds(other, mSystem).mRect);
}

Bounds Bounds::Inset(float dx, float dy) const {
    // Each side moves by the given amount, so a width of 100 inset by 10 becomes 80; negative
    // values enlarge. An inset larger than half the size yields the null rectangle.
    return Bounds(CGRectInset(mRect, dx, dy), mSystem);
}

Bounds Bounds::Offset(float dx, float dy) const {
    return Bounds(CGRectOffset(mRect, dx, dy), mSystem);
}

Bounds Bounds::Union(const Bounds& other) const {
    return Bounds(CGRectUnion(mRect, Bounds(other, mSystem).mRect), mSystem);
}

Bounds Bounds::Intersection(const Bounds& other) const {
    // Rectangles that don't meet give the null rectangle, so callers can test the result with
    // IsNull.
    return Bounds(CGRectIntersection(mRect, Bounds(other, mSystem).mRect), mSystem);
}

bool operator==(const Bounds& a, const Bounds& b) {
    return CGRectEqualToRect(a.mRect, Bounds(b, a.mSystem).mRect);
}

} // namespace MacFramework
