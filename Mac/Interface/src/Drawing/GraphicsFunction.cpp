/*
 * Adapts a virtual method to the C callback of a Quartz function. The constructor sizes the output
 * from the colour space and registers the object itself as the callback's info; each evaluation
 * then comes back through that pointer to the subclass.
 */
#include "Interface/Drawing/GraphicsFunction.h"

#include "Platform/ThrowIfError.h"

#include <CoreGraphics/CGShading.h>
#include <MacErrors.h>

#include <algorithm>
#include <array>

namespace MacFramework {
namespace {

constexpr std::size_t kMaximumOutputs = GraphicsFunction::kMaximumComponents + 1;

// The extra output is alpha: grey gives 2, RGB gives 4. The upper limit keeps the count within the
// fixed arrays below.
std::size_t OutputsOf(CGColorSpaceRef space) {
    std::size_t components = CGColorSpaceGetNumberOfComponents(space);
    if (components == 0 || components > GraphicsFunction::kMaximumComponents) {
        ThrowIfError(paramErr);
    }
    return components + 1;
}

} // namespace

GraphicsFunction::GraphicsFunction(CGColorSpaceRef space)
    : mOutputs(OutputsOf(space)) {
    static constexpr CGFloat kDomain[2] = {0.0, 1.0};
    static constexpr CGFloat kRanges[2 * kMaximumOutputs] = {0.0, 1.0, 0.0, 1.0,
                                                             0.0, 1.0, 0.0, 1.0};
    static constexpr CGFunctionCallbacks kCallbacks = {0, CalculateShadingValuesCallback, nullptr};
    // Quartz keeps the raw this pointer, so the object must stay at its address while the function
    // is in use.
    mFunction = CGFunctionCreate(this, 1, kDomain, mOutputs, kRanges, &kCallbacks);
    if (!mFunction) {
        ThrowIfError(paramErr);
    }
}

GraphicsFunction::~GraphicsFunction() {
    CGFunctionRelease(mFunction);
}

void GraphicsFunction::CalculateShadingValuesCallback(void* info, const CGFloat* in, CGFloat* out) {
    auto* self = static_cast<GraphicsFunction*>(info);
    const float position = static_cast<float>(in[0]);
    // Subclasses work in float while Quartz uses CGFloat, which may be double, so the values go
    // through this buffer.
    std::array<float, kMaximumOutputs> values{};
    self->CalculateShadingValues(&position, values.data());
    std::copy_n(values.begin(), self->mOutputs, out);
}

} // namespace MacFramework
