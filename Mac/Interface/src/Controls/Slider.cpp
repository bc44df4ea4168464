/*
 * Wraps a Carbon slider running from 0 to 100 and leads its action callback back to the object.
 * Carbon hands TrackingCallback a bare ControlRef; the callback finds the Slider in the control's
 * reference, which the constructor sets and the destructor clears, and calls TrackSlider.
 * SetHorizontalFrame holds the control to the same kMaximumWidth that ComputeGeometry asks for.
 */
#include "Interface/Controls/Slider.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HITheme.h>
#include <Carbon/Sliders.h>

#include <cmath>

namespace MacFramework {
namespace {

constexpr float kMaximumWidth = 200.0f;

} // namespace

void Slider::TrackingCallback(ControlRef control, ControlPartCode part) {
    if (auto* slider = static_cast<Slider*>(GetControlReference(control))) {
        slider->TrackSlider(part);
    }
}

ControlRef Slider::MakeSlider(WindowRef window) {
    // Made once, on first use, and shared by every slider.
    static const ControlActionUPP sTracking = NewControlActionUPP(TrackingCallback);
    Rect bounds{0, 0, 20, 200};
    ControlRef slider = nullptr;
    ThrowIfError(CreateSliderControl(window, &bounds, 0, 0, 100, kControlSliderDoesNotPoint, 0,
                                     true, sTracking, &slider));
    return slider;
}

Slider::Slider(Control& parent, UInt32 commandID, UInt32 trackingCommandID)
    : Control(parent, MakeSlider(parent.GetControlWindowRef()))
    , mTrackingCommandID(trackingCommandID) {
    SetControlReference(GetControlRef(), this);
    SetCommandID(commandID);
}

Slider::~Slider() {
    SetControlReference(GetControlRef(), nullptr);
}

void Slider::TrackSlider(short) {
    if (mTrackingCommandID != 0) {
        SendCommand(mTrackingCommandID);
    }
}

void Slider::ComputeGeometry() {
    Control::ComputeGeometry();
    SInt32 height = 0;
    if (GetThemeMetric(kThemeMetricHSliderHeight, &height) == noErr) {
        auto h = static_cast<float>(height);
        mGeometry.mMinHeight = mGeometry.mIdealHeight = mGeometry.mMaxHeight = h;
    }
    mGeometry.mMaxWidth = kMaximumWidth;
    mGeometry.IncreaseFullMargins(8.0f, 8.0f, 8.0f, 8.0f);
}

void Slider::SetHorizontalFrame(float min, float max) {
    float width = max - min;
    if (width > kMaximumWidth) {
        // A span of 0 to 300 is 100 too wide, so min becomes 50 and max 250; floor keeps the shift
        // a whole number.
        min += std::floor((width - kMaximumWidth) * 0.5f);
        max = min + kMaximumWidth;
    }
    Control::SetHorizontalFrame(min, max);
}

} // namespace MacFramework
