// StRegion: owns a QuickDraw region for the length of a scope, so that every
// way out, exceptions included, disposes of it; with the region algebra as
// operators.
#pragma once

#include <Carbon/HIShape.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGGeometry.h>

class StRegion {
public:
    // An empty region. A region that cannot be made throws
    // ErrorCodeException with memFullErr (-108).
    StRegion();
    explicit StRegion(const Rect& r);
    StRegion(short left, short top, short right, short bottom);
    // copy false adopts the region; copy true, or a null region, makes a new
    // region (a copy of the given one).
    StRegion(RgnHandle region, bool copy);
    StRegion(const StRegion& other);
    explicit StRegion(HIShapeRef shape);
    ~StRegion();

    StRegion& operator=(const StRegion& other);
    // A copy of the region; null empties this one.
    StRegion& operator=(RgnHandle region);
    StRegion& operator=(const Rect& r);
    // Each edge truncated toward zero.
    StRegion& operator=(const CGRect& r);

    // Owns r from now on, disposing of the held region first when it is a
    // different one; null makes a new empty region.
    void Adopt(RgnHandle r);
    // Gives up ownership; the caller disposes of the region.
    RgnHandle Release();

    Rect Bounds() const;
    void GetBounds(Rect& bounds) const;
    bool Contains(Point p) const;
    bool IsEmpty() const;
    bool operator==(RgnHandle region) const;
    bool operator!=(RgnHandle region) const { return !(*this == region); }
    bool operator==(const Rect& r) const;
    bool operator!=(const Rect& r) const { return !(*this == r); }

    void Clear();
    void OffsetBy(short dh, short dv);
    void InsetBy(short dh, short dv);
    StRegion& operator+=(RgnHandle region);
    StRegion& operator+=(const Rect& r);
    StRegion& operator|=(RgnHandle region) { return *this += region; }
    StRegion& operator|=(const Rect& r) { return *this += r; }
    StRegion& operator-=(RgnHandle region);
    StRegion& operator-=(const Rect& r);
    StRegion& operator&=(RgnHandle region);
    StRegion& operator&=(const Rect& r);

    RgnHandle Get() const { return mRegion; }
    operator RgnHandle() const { return mRegion; }

private:
    RgnHandle mRegion = nullptr;
    bool mOwner = false;
};
