// Quartz shadings: colours from a function of one input along an axis
// (axial) or between two circles (radial), optionally extended past the
// ends.
#pragma once

#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGContext.h>

#include <cstddef>

typedef struct CGFunction* CGFunctionRef;
typedef struct CGShading* CGShadingRef;

typedef void (*CGFunctionEvaluateCallback)(void* info, const CGFloat* in, CGFloat* out);
typedef void (*CGFunctionReleaseInfoCallback)(void* info);

struct CGFunctionCallbacks {
    unsigned int version;
    CGFunctionEvaluateCallback evaluate;
    CGFunctionReleaseInfoCallback releaseInfo;
};

// One input over domain[0]..domain[1] (0..1 when null); rangeDimension
// outputs, the colour components and alpha.
CGFunctionRef CGFunctionCreate(void* info, std::size_t domainDimension, const CGFloat* domain,
                               std::size_t rangeDimension, const CGFloat* range,
                               const CGFunctionCallbacks* callbacks);
CGFunctionRef CGFunctionRetain(CGFunctionRef function);
void CGFunctionRelease(CGFunctionRef function);

CGShadingRef CGShadingCreateAxial(CGColorSpaceRef space, CGPoint start, CGPoint end,
                                  CGFunctionRef function, bool extendStart, bool extendEnd);
CGShadingRef CGShadingCreateRadial(CGColorSpaceRef space, CGPoint start, CGFloat startRadius,
                                   CGPoint end, CGFloat endRadius, CGFunctionRef function,
                                   bool extendStart, bool extendEnd);
CGShadingRef CGShadingRetain(CGShadingRef shading);
void CGShadingRelease(CGShadingRef shading);

// Paints the shading over the clip, under the current transform.
void CGContextDrawShading(CGContextRef context, CGShadingRef shading);

namespace Carbon {

struct ShadingGeometry {
    bool radial;
    CGPoint start, end;
    CGFloat startRadius, endRadius;
    bool extendStart, extendEnd;
};
ShadingGeometry GetShadingGeometry(CGShadingRef shading);
// The colour at t (0 start, 1 end) as r, g, b, a; grey spaces give r = g = b,
// CMYK spaces are converted.
void EvaluateShading(CGShadingRef shading, CGFloat t, CGFloat rgba[4]);
// The number of references the shading holds.
int GetShadingRetainCount(CGShadingRef shading);

} // namespace Carbon
