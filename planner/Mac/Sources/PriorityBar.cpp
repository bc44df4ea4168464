#include "Mac/Sources/PriorityBar.h"

#include "Interface/ColorSpace.h"
#include "Interface/Graphics.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ColorPicker.h>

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
    : mBar(bar) {
    static const CGFloat kDomain[2] = {0.0, 1.0};
    static const CGFloat kRange[8] = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    static const CGFunctionCallbacks kCallbacks = {0, &ShaderFunction::Evaluate, nullptr};
    mFunction = CGFunctionCreate(this, 1, kDomain, 4, kRange, &kCallbacks);
    if (!mFunction) {
        ThrowIfError(paramErr);
    }
}

PriorityBar::ShaderFunction::~ShaderFunction() {
    CGFunctionRelease(mFunction);
}

void PriorityBar::ShaderFunction::Evaluate(void* info, const CGFloat* in, CGFloat* out) {
    const float position = static_cast<float>(in[0]);
    float values[4];
    static_cast<const ShaderFunction*>(info)->CalculateShadingValues(&position, values);
    for (int i = 0; i < 4; ++i) {
        out[i] = values[i];
    }
}

void PriorityBar::ShaderFunction::CalculateShadingValues(const float* in, float* out) const {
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
    ShaderFunction function(*this);
    CGShadingRef shading = CGShadingCreateAxial(
        MacFramework::ColorSpace::DeviceRGB(), CGPointMake(bounds.origin.x, CGRectGetMinY(bounds)),
        CGPointMake(bounds.origin.x, CGRectGetMaxY(bounds)), function.Get(), true, true);
    CGContextClipToRect(context, bar);
    CGContextDrawShading(context, shading);
    CGShadingRelease(shading);
}

} // namespace Vantrell::Merrow
