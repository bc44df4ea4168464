// MacFramework::GraphicsShader: owns one Quartz shading, an axial or radial
// gradient whose colours come from a function (GraphicsFunction); copies
// share it with a reference of their own.
#pragma once

#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGGeometry.h>

typedef struct CGFunction* CGFunctionRef;
typedef struct CGShading* CGShadingRef;

namespace MacFramework {

class GraphicsShader {
public:
    // Takes over the caller's reference.
    explicit GraphicsShader(CGShadingRef shading)
        : mShading(shading) {}
    GraphicsShader(const GraphicsShader& other);
    GraphicsShader& operator=(const GraphicsShader& other);
    ~GraphicsShader();

    // A gradient along the line from start to end, optionally continued
    // past either end. Arguments Quartz refuses throw ErrorCodeException
    // with paramErr (-50).
    static GraphicsShader Axial(CGColorSpaceRef space, CGPoint start, CGPoint end,
                                CGFunctionRef function, bool extendStart, bool extendEnd);
    // A gradient between two circles.
    static GraphicsShader Radial(CGColorSpaceRef space, CGPoint startCentre, float startRadius,
                                 CGPoint endCentre, float endRadius, CGFunctionRef function,
                                 bool extendStart, bool extendEnd);

    CGShadingRef Get() const { return mShading; }
    operator CGShadingRef() const { return mShading; }

private:
    CGShadingRef mShading;
};

} // namespace MacFramework
