/*
 * Keeps a QuickDraw region together with a flag that says whether to dispose of it. The
 * constructors obtain a region or throw, and the destructor disposes of it only while the flag is
 * set. Assignments and the set operators write into the held handle rather than replace it, so a
 * handle taken from the object stays the same until Adopt puts another in its place. Operators
 * that take a rectangle turn it into a temporary region first.
 */
#include "Interface/Drawing/StRegion.h"

#include "Platform/ErrorCodeException.h"

#include <cmath>

namespace {

RgnHandle MakeRegion() {
    RgnHandle region = NewRgn();
    if (!region) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, memFullErr);
    }
    return region;
}

// Checks the last region call; on failure disposes of the region being made.
void CheckQD(RgnHandle disposeOnFailure) {
    // QDError reports on the latest QuickDraw call, so nothing else may come between the region
    // call and this check.
    OSErr error = QDError();
    if (error != noErr) {
        if (disposeOnFailure) {
            DisposeRgn(disposeOnFailure);
        }
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, error);
    }
}

// A region holding one rectangle, for the operators that take rectangles.
class RectRegion {
public:
    explicit RectRegion(const Rect& r)
        : mRegion(MakeRegion()) {
        RectRgn(mRegion, &r);
    }
    ~RectRegion() { DisposeRgn(mRegion); }
    RectRegion(const RectRegion&) = delete;
    RectRegion& operator=(const RectRegion&) = delete;
    operator RgnHandle() const { return mRegion; }

private:
    RgnHandle mRegion;
};

} // namespace

StRegion::StRegion()
    : mRegion(MakeRegion())
    , mOwner(true) {}

StRegion::StRegion(const Rect& r)
    : StRegion() {
    RectRgn(mRegion, &r);
}

StRegion::StRegion(short left, short top, short right, short bottom)
    : StRegion() {
    SetRectRgn(mRegion, left, top, right, bottom);
}

// The object has no destructor call if this throws, so the new region stays in a local until the
// copy has succeeded, and CheckQD disposes of it on failure. Adopting skips all that and makes the
// caller's handle this object's to dispose of.
StRegion::StRegion(RgnHandle region, bool copy) {
    if (region && !copy) {
        mRegion = region;
        mOwner = true;
        return;
    }
    RgnHandle made = MakeRegion();
    if (region) {
        CopyRgn(region, made);
        CheckQD(made);
    }
    mRegion = made;
    mOwner = true;
}

// Always copies, so the two objects never dispose of the same handle.
StRegion::StRegion(const StRegion& other)
    : StRegion(other.mRegion, true) {}

StRegion::StRegion(HIShapeRef shape) {
    RgnHandle made = MakeRegion();
    OSStatus status = HIShapeGetAsQDRgn(shape, made);
    if (status != noErr) {
        // The region is not yet a member and the destructor will not run after the throw, so it is
        // disposed of by hand.
        DisposeRgn(made);
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status);
    }
    mRegion = made;
    mOwner = true;
}

StRegion::~StRegion() {
    if (mOwner && mRegion) {
        DisposeRgn(mRegion);
    }
}

// Passes the handle to the RgnHandle overload, which copies the contents; ownership does not move.
StRegion& StRegion::operator=(const StRegion& other) {
    if (this != &other) {
        *this = other.mRegion;
    }
    return *this;
}

StRegion& StRegion::operator=(RgnHandle region) {
    if (!region) {
        SetEmptyRgn(mRegion);
    } else if (region != mRegion) {
        CopyRgn(region, mRegion);
        // Null, because the region being written is the held one, which the destructor still
        // disposes of.
        CheckQD(nullptr);
    }
    return *this;
}

StRegion& StRegion::operator=(const Rect& r) {
    RectRgn(mRegion, &r);
    return *this;
}

// Truncates the far edges, not the size: x 10.7 and width 5.5 give left 10 and right 16.
StRegion& StRegion::operator=(const CGRect& r) {
    SetRectRgn(mRegion, static_cast<short>(std::trunc(r.origin.x)),
               static_cast<short>(std::trunc(r.origin.y)),
               static_cast<short>(std::trunc(CGRectGetMaxX(r))),
               static_cast<short>(std::trunc(CGRectGetMaxY(r))));
    return *this;
}

void StRegion::Adopt(RgnHandle r) {
    if (!r) {
        // Made before the old region is disposed of, so a failure here leaves the object as it
        // was.
        r = MakeRegion();
    }
    // Adopting the handle already held only sets the flag again, which takes back ownership after
    // Release.
    if (r != mRegion && mOwner && mRegion) {
        DisposeRgn(mRegion);
    }
    mRegion = r;
    mOwner = true;
}

// The handle stays in mRegion, so the object can still use the region for as long as the caller
// keeps it.
RgnHandle StRegion::Release() {
    mOwner = false;
    return mRegion;
}

Rect StRegion::Bounds() const {
    Rect bounds;
    GetRegionBounds(mRegion, &bounds);
    return bounds;
}

void StRegion::GetBounds(Rect& bounds) const {
    GetRegionBounds(mRegion, &bounds);
}

bool StRegion::Contains(Point p) const {
    return PtInRgn(p, mRegion);
}

bool StRegion::IsEmpty() const {
    return EmptyRgn(mRegion);
}

// Null equals no region, not even an empty one.
bool StRegion::operator==(RgnHandle region) const {
    return region && EqualRgn(mRegion, region);
}

// EqualRgn compares regions, so the rectangle becomes a temporary one, disposed of on return.
bool StRegion::operator==(const Rect& r) const {
    RectRegion other(r);
    return EqualRgn(mRegion, other);
}

void StRegion::Clear() {
    SetEmptyRgn(mRegion);
}

void StRegion::OffsetBy(short dh, short dv) {
    OffsetRgn(mRegion, dh, dv);
}

// Positive distances shrink the region, negative ones expand it.
void StRegion::InsetBy(short dh, short dv) {
    InsetRgn(mRegion, dh, dv);
}

StRegion& StRegion::operator+=(RgnHandle region) {
    UnionRgn(mRegion, region, mRegion);
    return *this;
}

StRegion& StRegion::operator+=(const Rect& r) {
    RectRegion other(r);
    // The cast selects the RgnHandle overload, which finishes before the temporary region is
    // disposed of.
    return *this += static_cast<RgnHandle>(other);
}

// Operand order matters: this takes the given region away from the held one.
StRegion& StRegion::operator-=(RgnHandle region) {
    DiffRgn(mRegion, region, mRegion);
    return *this;
}

StRegion& StRegion::operator-=(const Rect& r) {
    RectRegion other(r);
    return *this -= static_cast<RgnHandle>(other);
}

StRegion& StRegion::operator&=(RgnHandle region) {
    SectRgn(mRegion, region, mRegion);
    return *this;
}

StRegion& StRegion::operator&=(const Rect& r) {
    RectRegion other(r);
    return *this &= static_cast<RgnHandle>(other);
}
