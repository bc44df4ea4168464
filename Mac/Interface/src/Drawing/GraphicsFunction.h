// MacFramework::GraphicsFunction: the colour function of a Quartz shading
// as an object. Quartz calls the function with a position along the
// gradient; a subclass computes the colour there, one value per component
// of the colour space and then alpha.
#pragma once

#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstddef>

typedef struct CGFunction* CGFunctionRef;

namespace MacFramework {

class GraphicsFunction {
public:
    // The largest number of colour components a space may have: grey or RGB.
    static constexpr std::size_t kMaximumComponents = 3;

    // A function of one input in 0..1 with the space's components plus
    // alpha as outputs, each in 0..1. A space with more than three
    // components (or none) throws ErrorCodeException with paramErr (-50).
    explicit GraphicsFunction(CGColorSpaceRef space);
    // Releases the function. A shading made with it must be gone by then:
    // Quartz calls back into this object.
    virtual ~GraphicsFunction();
    GraphicsFunction(const GraphicsFunction&) = delete;
    GraphicsFunction& operator=(const GraphicsFunction&) = delete;

    // in[0] is the position (0..1); out receives GetOutputCount() values.
    virtual void CalculateShadingValues(const float* in, float* out) = 0;

    CGFunctionRef GetFunction() const { return mFunction; }
    operator CGFunctionRef() const { return mFunction; }
    std::size_t GetOutputCount() const { return mOutputs; }

private:
    static void CalculateShadingValuesCallback(void* info, const CGFloat* in, CGFloat* out);

    CGFunctionRef mFunction = nullptr;
    std::size_t mOutputs;
};

} // namespace MacFramework
