#include "Mac/Sources/PriorityBar.h"

#include "Interface/Drawing/ColorSpace.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/GraphicsShader.h"

#include <Carbon/ColorPicker.h>
#include <CoreGraphics/CGShading.h>

#include <algorithm>
#include <cmath>

namespace Vantrell::Merrow {

namespace {

std::array<float, 3> RGBOfHSV(unsigned short hue, unsigned short saturation, unsigned short value) {
    HSVColor hsv{hue, saturation, value};
    RGBColor rgb{};
    HSV2RGB(&hsv, &rgb);
    return {static_cast<float>(rgb.red) / 65535.0f, static_cast<float>(rgb.green) / 65535.0f,
            static_cast<float>(rgb.blue) / 65535.0f};
}

} // namespace

PriorityBar::ShaderFunction::ShaderFunction(const PriorityBar& bar)
    : GraphicsFunction(MacFramework::ColorSpace::DeviceRGB())
    , mBar(bar) {}

void PriorityBar::ShaderFunction::CalculateShadingValues(const float* in, float* out) {
    // A sine over one and a quarter turns, starting an eighth of a turn
    // back: mostly dark at the top edge, lightest at 30 % of the height,
    // darkest at 70 %, mostly light at the bottom edge, which gives the
    // bar a rounded, lit look.
    const float w = (std::sin(7.8539815f * in[0] - 0.7853982f) + 1.0f) * 0.5f;
    const std::array<float, 3>& light = mBar.GetLightColor();
    const std::array<float, 3>& dark = mBar.GetDarkColor();
    for (int i = 0; i < 3; ++i) {
        out[i] = w * light[i] + (1.0f - w) * dark[i];
    }
    out[3] = 1.0f;
}

PriorityBar::PriorityBar(MacFramework::Control& parent, double priority, unsigned short hue)
    : CustomHIView(parent, 0)
    , mPriority(priority)
    , mLightColor(RGBOfHSV(hue, 0x3FFF, 0xEEEE))
    , mDarkColor(RGBOfHSV(hue, 0x8CCC, 0xC887)) {}

void PriorityBar::ComputeGeometry() {
    MacFramework::Geometry geometry;
    geometry.IncreaseSize(100.0f, 12.0f);
    geometry.MakeVariableWidth();
    geometry.IncreaseFullMargins(2.0f, 2.0f, 2.0f, 2.0f);
    mGeometry = geometry;
}

void PriorityBar::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                    MacFramework::RedrawRegion&) {
    // A priority from a damaged file may lie outside 0...1 or be no number.
    const double share = mPriority > 0.0 ? std::min(mPriority, 1.0) : 0.0;
    CGRect bar = bounds;
    bar.size.width *= share;
    if (bar.size.width <= 0.0) {
        return;
    }
    Graphics::Scope scope(context);
    // The function outlives the shading that calls back into it.
    ShaderFunction function(*this);
    const MacFramework::GraphicsShader shading = MacFramework::GraphicsShader::Axial(
        MacFramework::ColorSpace::DeviceRGB(), CGPointMake(bounds.origin.x, CGRectGetMinY(bounds)),
        CGPointMake(bounds.origin.x, CGRectGetMaxY(bounds)), function, true, true);
    CGContextClipToRect(context, bar);
    CGContextDrawShading(context, shading);
}

} // namespace Vantrell::Merrow
