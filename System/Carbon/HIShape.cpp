// HIShapes as lists of rectangles with a reference count. Union appends,
// so a shape may hold overlapping rectangles; every query treats the list as
// the union of its rectangles.
#include <Carbon/HIShape.h>

#include "HIObjectInternal.h"
#include "Region.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <vector>

// Keeps each shape as a plain list of rectangles, with a first reference that belongs to the
// creator. Empty rectangles are dropped on the way in, so an empty list means an empty shape, and
// the point and rectangle tests ask the rectangles one after another. Setting empty, union and
// offset work on shapes made mutable and answer paramErr for the others. Copies take their own
// list, so later changes to one shape don't reach the other.
struct OpaqueHIShape {
    explicit OpaqueHIShape(bool isMutable)
        : mutableShape(isMutable) {}
    std::atomic<SInt32> references{1};
    const bool mutableShape;
    std::vector<CGRect> rects;
};

namespace {

// Retain and release must change the count through a HIShapeRef too; they use this for the count
// alone, not to get round mutableShape.
HIMutableShapeRef Writable(HIShapeRef shape) {
    return const_cast<HIMutableShapeRef>(shape);
}

void AddRect(std::vector<CGRect>& rects, const CGRect& rect) {
    if (!CGRectIsEmpty(rect)) {
        // A rectangle given with negative sizes is stored as the same area with positive ones.
        rects.push_back(CGRectStandardize(rect));
    }
}

} // namespace

HIShapeRef HIShapeCreateEmpty() {
    return new OpaqueHIShape(false);
}

HIShapeRef HIShapeCreateWithRect(const CGRect* rect) {
    auto* shape = new OpaqueHIShape(false);
    AddRect(shape->rects, *rect);
    return shape;
}

HIShapeRef HIShapeCreateWithQDRgn(RgnHandle rgn) {
    auto* shape = new OpaqueHIShape(false);
    for (const Rect& r : rgn->rects) {
        AddRect(shape->rects, CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
    return shape;
}

HIShapeRef HIShapeCreateCopy(HIShapeRef shape) {
    auto* copy = new OpaqueHIShape(false);
    copy->rects = shape->rects;
    return copy;
}

HIMutableShapeRef HIShapeCreateMutable() {
    return new OpaqueHIShape(true);
}

HIMutableShapeRef HIShapeCreateMutableCopy(HIShapeRef shape) {
    auto* copy = new OpaqueHIShape(true);
    copy->rects = shape->rects;
    return copy;
}

Boolean HIShapeIsEmpty(HIShapeRef shape) {
    return shape->rects.empty();
}

Boolean HIShapeContainsPoint(HIShapeRef shape, const CGPoint* point) {
    // The right and bottom edges lie outside: a 10 by 10 rectangle at (0, 0) holds (0, 0) but not
    // (10, 10).
    return std::any_of(shape->rects.begin(), shape->rects.end(),
                       [point](const CGRect& r) { return CGRectContainsPoint(r, *point); });
}

Boolean HIShapeIntersectsRect(HIShapeRef shape, const CGRect* rect) {
    return std::any_of(shape->rects.begin(), shape->rects.end(),
                       [rect](const CGRect& r) { return CGRectIntersectsRect(r, *rect); });
}

CGRect* HIShapeGetBounds(HIShapeRef shape, CGRect* bounds) {
    CGRect result = CGRectMake(0, 0, 0, 0);
    for (const CGRect& r : shape->rects) {
        result = CGRectUnion(result, r);
    }
    *bounds = result;
    return bounds;
}

OSStatus HIShapeGetAsQDRgn(HIShapeRef shape, RgnHandle rgn) {
    // The rectangles are added to what the region holds, so its old content has to go first.
    SetEmptyRgn(rgn);
    for (const CGRect& r : shape->rects) {
        Rect qd;
        // Edges are rounded outward so that the region covers the whole shape: 10.2 to 20.5
        // becomes 10 to 21.
        qd.left = static_cast<short>(std::floor(CGRectGetMinX(r)));
        qd.top = static_cast<short>(std::floor(CGRectGetMinY(r)));
        qd.right = static_cast<short>(std::ceil(CGRectGetMaxX(r)));
        qd.bottom = static_cast<short>(std::ceil(CGRectGetMaxY(r)));
        UnionRectWithRgn(rgn, &qd);
    }
    return noErr;
}

OSStatus HIShapeSetEmpty(HIMutableShapeRef shape) {
    if (!shape->mutableShape) {
        return paramErr;
    }
    shape->rects.clear();
    return noErr;
}

OSStatus HIShapeUnion(HIShapeRef a, HIShapeRef b, HIMutableShapeRef result) {
    if (!result->mutableShape) {
        return paramErr;
    }
    // The list is built apart from result, which may therefore be a or b itself. Joining 2 and 3
    // rectangles gives 5, overlaps included.
    std::vector<CGRect> rects = a->rects;
    rects.insert(rects.end(), b->rects.begin(), b->rects.end());
    result->rects = std::move(rects);
    return noErr;
}

OSStatus HIShapeOffset(HIMutableShapeRef shape, CGFloat dx, CGFloat dy) {
    if (!shape->mutableShape) {
        return paramErr;
    }
    for (CGRect& r : shape->rects) {
        r = CGRectOffset(r, dx, dy);
    }
    return noErr;
}

HIShapeRef HIShapeRetain(HIShapeRef shape) {
    if (shape) {
        Writable(shape)->references.fetch_add(1);
    }
    return shape;
}

void HIShapeRelease(HIShapeRef shape) {
    if (shape) {
        SInt32 before = Writable(shape)->references.fetch_sub(1);
        assert(before > 0);
        // The count before the subtraction was 1, so no reference is left.
        if (before == 1) {
            delete shape;
        }
    }
}

SInt32 HIShapeGetRetainCount(HIShapeRef shape) {
    return shape->references.load();
}

Boolean HIShapeIsMutable(HIShapeRef shape) {
    return shape->mutableShape;
}

std::vector<CGRect> Carbon::Internal::ShapeRects(HIShapeRef shape) {
    // The caller gets a copy, which stays valid after the shape changes or is released.
    return shape->rects;
}
