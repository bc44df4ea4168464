// HIShape: an area of the plane made of rectangles, immutable or mutable,
// counted by references like every toolbox object.
#pragma once

#include <Carbon/HIGeometry.h>
#include <Carbon/QuickDraw.h>
#include <MacErrors.h>
#include <MacTypes.h>

typedef const struct OpaqueHIShape* HIShapeRef;
typedef struct OpaqueHIShape* HIMutableShapeRef;

// Each Create call returns a shape holding one reference for the caller.
HIShapeRef HIShapeCreateEmpty();
HIShapeRef HIShapeCreateWithRect(const CGRect* rect);
HIShapeRef HIShapeCreateWithQDRgn(RgnHandle rgn);
HIShapeRef HIShapeCreateCopy(HIShapeRef shape);
HIMutableShapeRef HIShapeCreateMutable();
HIMutableShapeRef HIShapeCreateMutableCopy(HIShapeRef shape);

Boolean HIShapeIsEmpty(HIShapeRef shape);
Boolean HIShapeContainsPoint(HIShapeRef shape, const CGPoint* point);
Boolean HIShapeIntersectsRect(HIShapeRef shape, const CGRect* rect);
CGRect* HIShapeGetBounds(HIShapeRef shape, CGRect* bounds);
// Writes the shape into a QuickDraw region, each rectangle's edges rounded
// outward to whole pixels.
OSStatus HIShapeGetAsQDRgn(HIShapeRef shape, RgnHandle rgn);

OSStatus HIShapeSetEmpty(HIMutableShapeRef shape);
// result = a + b; result may be one of the two sources.
OSStatus HIShapeUnion(HIShapeRef a, HIShapeRef b, HIMutableShapeRef result);
OSStatus HIShapeOffset(HIMutableShapeRef shape, CGFloat dx, CGFloat dy);

// References: a shape is freed when its last reference is released.
HIShapeRef HIShapeRetain(HIShapeRef shape);
void HIShapeRelease(HIShapeRef shape);
SInt32 HIShapeGetRetainCount(HIShapeRef shape);
// True when the shape may be changed (made by one of the Mutable calls).
Boolean HIShapeIsMutable(HIShapeRef shape);
