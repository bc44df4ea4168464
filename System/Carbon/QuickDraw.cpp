// QuickDraw rectangles and regions. A region keeps the rectangles it was made
// of; that is all its callers need (bounds, hit tests, conversion to shapes).
#include <Carbon/QuickDraw.h>

#include "Region.h"

#include <algorithm>

Boolean EmptyRect(const Rect* r) {
    return r->bottom <= r->top || r->right <= r->left;
}

Boolean PtInRect(Point pt, const Rect* r) {
    return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
    Rect result;
    result.top = std::max(a->top, b->top);
    result.left = std::max(a->left, b->left);
    result.bottom = std::min(a->bottom, b->bottom);
    result.right = std::min(a->right, b->right);
    if (EmptyRect(&result)) {
        result = Rect{0, 0, 0, 0};
    }
    *dst = result;
    return !EmptyRect(dst);
}

void OffsetRect(Rect* r, short dh, short dv) {
    r->left = static_cast<short>(r->left + dh);
    r->right = static_cast<short>(r->right + dh);
    r->top = static_cast<short>(r->top + dv);
    r->bottom = static_cast<short>(r->bottom + dv);
}

void InsetRect(Rect* r, short dh, short dv) {
    r->left = static_cast<short>(r->left + dh);
    r->right = static_cast<short>(r->right - dh);
    r->top = static_cast<short>(r->top + dv);
    r->bottom = static_cast<short>(r->bottom - dv);
}

RgnHandle NewRgn() {
    return new OpaqueRgnHandle;
}

void DisposeRgn(RgnHandle rgn) {
    delete rgn;
}

void SetEmptyRgn(RgnHandle rgn) {
    rgn->rects.clear();
}

void RectRgn(RgnHandle rgn, const Rect* r) {
    rgn->rects.clear();
    UnionRectWithRgn(rgn, r);
}

void UnionRectWithRgn(RgnHandle rgn, const Rect* r) {
    if (!EmptyRect(r)) {
        rgn->rects.push_back(*r);
    }
}

void OffsetRgn(RgnHandle rgn, short dh, short dv) {
    for (Rect& r : rgn->rects) {
        OffsetRect(&r, dh, dv);
    }
}

Boolean EmptyRgn(RgnHandle rgn) {
    return rgn->rects.empty();
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    Rect result{0, 0, 0, 0};
    bool first = true;
    for (const Rect& r : rgn->rects) {
        if (first) {
            result = r;
            first = false;
            continue;
        }
        result.top = std::min(result.top, r.top);
        result.left = std::min(result.left, r.left);
        result.bottom = std::max(result.bottom, r.bottom);
        result.right = std::max(result.right, r.right);
    }
    *bounds = result;
    return bounds;
}

Boolean PtInRgn(Point pt, RgnHandle rgn) {
    return std::any_of(rgn->rects.begin(), rgn->rects.end(),
                       [pt](const Rect& r) { return PtInRect(pt, &r); });
}
