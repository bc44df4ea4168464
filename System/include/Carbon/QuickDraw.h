// QuickDraw's integer geometry: points, rectangles and regions.
#pragma once

#include <MacErrors.h>
#include <MacTypes.h>

// A region: an area made of rectangles, kept in one canonical form (bands
// from top to bottom, each a row of disjoint spans), so that two regions
// that cover the same pixels are equal.
typedef struct OpaqueRgnHandle* RgnHandle;

inline void SetRect(Rect* r, short left, short top, short right, short bottom) {
    r->top = top;
    r->left = left;
    r->bottom = bottom;
    r->right = right;
}
// True when the rectangle holds no pixel (bottom <= top or right <= left).
Boolean EmptyRect(const Rect* r);
// True when the pixel below and to the right of the point lies inside.
Boolean PtInRect(Point pt, const Rect* r);
// The intersection of two rectangles into *dst (all 0 when they do not meet);
// true when it is not empty. dst may be one of the sources.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
void OffsetRect(Rect* r, short dh, short dv);
void InsetRect(Rect* r, short dh, short dv);

// The error of the last region call that could fail (noErr or memFullErr).
OSErr QDError();

// Null (and QDError memFullErr) when memory runs out.
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
// Adds a rectangle to the region.
void UnionRectWithRgn(RgnHandle rgn, const Rect* r);
void OffsetRgn(RgnHandle rgn, short dh, short dv);
Boolean EmptyRgn(RgnHandle rgn);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
Boolean PtInRgn(Point pt, RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom);
void CopyRgn(RgnHandle src, RgnHandle dst);
// The algebra: dst may be one of the sources.
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
// Moves every edge inward by dh and dv (outward for negative values): the
// points whose neighbourhood of that size lies wholly inside.
void InsetRgn(RgnHandle rgn, short dh, short dv);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
