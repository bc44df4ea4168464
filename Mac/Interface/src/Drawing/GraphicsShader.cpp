/*
 * Manages one counted reference to a Quartz shading. The factories create a shading, reject a null
 * result and hand the new reference to the constructor, which adopts it without retaining; copies
 * retain their own and the destructor releases it.
 */
#include "Interface/Drawing/GraphicsShader.h"

#include "Platform/ThrowIfError.h"

#include <CoreGraphics/CGShading.h>
#include <MacErrors.h>

namespace MacFramework {
namespace {

CGShadingRef Checked(CGShadingRef shading) {
    if (!shading) {
        ThrowIfError(paramErr);
    }
    return shading;
}

} // namespace

GraphicsShader::GraphicsShader(const GraphicsShader& other)
    : mShading(CGShadingRetain(other.mShading)) {}

GraphicsShader& GraphicsShader::operator=(const GraphicsShader& other) {
    // The test matters for safety of the order below: with equal pointers, the release could free
    // the very shading about to be retained.
    if (mShading != other.mShading) {
        CGShadingRelease(mShading);
        mShading = CGShadingRetain(other.mShading);
    }
    return *this;
}

GraphicsShader::~GraphicsShader() {
    CGShadingRelease(mShading);
}

GraphicsShader GraphicsShader::Axial(CGColorSpaceRef space, CGPoint start, CGPoint end,
                                     CGFunctionRef function, bool extendStart, bool extendEnd) {
    return GraphicsShader(
        Checked(CGShadingCreateAxial(space, start, end, function, extendStart, extendEnd)));
}

GraphicsShader GraphicsShader::Radial(CGColorSpaceRef space, CGPoint startCentre, float startRadius,
                                      CGPoint endCentre, float endRadius, CGFunctionRef function,
                                      bool extendStart, bool extendEnd) {
    // The radii belong to the circles at position 0 and position 1 of the colour function.
    return GraphicsShader(Checked(CGShadingCreateRadial(
        space, startCentre, startRadius, endCentre, endRadius, function, extendStart, extendEnd)));
}

} // namespace MacFramework
