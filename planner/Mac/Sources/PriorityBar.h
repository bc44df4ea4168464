// Vantrell::Merrow::PriorityBar: a horizontal bar whose filled share of the
// width shows a reminder's priority, shaded top to bottom between a light
// and a dark tone of the hue of the task's top-level section.
#pragma once

#include "Interface/Controls/CustomHIView.h"
#include "Interface/Drawing/GraphicsFunction.h"

#include <array>

namespace Vantrell::Merrow {

class PriorityBar : public MacFramework::CustomHIView {
public:
    // The colours of the bar's gradient (device RGB) as a function of the
    // position across it: 0 at the top edge, 1 at the bottom.
    class ShaderFunction : public MacFramework::GraphicsFunction {
    public:
        explicit ShaderFunction(const PriorityBar& bar);

        // in[0] the position; out the red, green, blue and alpha.
        void CalculateShadingValues(const float* in, float* out) override;

    private:
        const PriorityBar& mBar;
    };

    // The priority is the filled share, 0 to 1; the hue is a 16-bit
    // fraction of a turn.
    PriorityBar(MacFramework::Control& parent, double priority, unsigned short hue);

    void ComputeGeometry() override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;

    double GetPriority() const { return mPriority; }
    // Red, green and blue, 0 to 1.
    const std::array<float, 3>& GetLightColor() const { return mLightColor; }
    const std::array<float, 3>& GetDarkColor() const { return mDarkColor; }

private:
    double mPriority;
    std::array<float, 3> mLightColor{};
    std::array<float, 3> mDarkColor{};
};

} // namespace Vantrell::Merrow
