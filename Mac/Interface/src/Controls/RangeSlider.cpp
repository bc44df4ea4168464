/*
 * Stacks a text label over a slider and keeps the label's word in step with the slider's value.
 * The value lives only in the Carbon control; fractions and label index are worked out from its
 * current minimum and maximum on each call. Commands from the slider arrive in ProcessCommand,
 * which refreshes the label and decides whether the owner hears of them too.
 */
#include "Interface/Controls/RangeSlider.h"

#include "Interface/Controls/Slider.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Text/TextFontStyle.h"

#include "Platform/ThrowIfError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace MacFramework {
namespace {

// The tracking command used when the owner gives none.
constexpr UInt32 kDefaultTrackingCommand = 'Trak';

} // namespace

RangeSlider::RangeSlider(Control& parent, UInt32 commandID, UInt32 trackingCommandID)
    : VerticalLayout(parent, 0)
    // One centred line of small system text.
    , mLabel(std::make_unique<VariableText>(
          *this, 1, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 1))
    , mSlider(std::make_unique<Slider>(
          *this, commandID, trackingCommandID != 0 ? trackingCommandID : kDefaultTrackingCommand))
    , mOwnTrackingCommand(trackingCommandID != 0) {}

RangeSlider::~RangeSlider() {
    mRangeNames.clear();
    // The child views go while the layout that holds them still exists, as the base destructor
    // runs after this body.
    mSlider.reset();
    mLabel.reset();
}

void RangeSlider::AddRangeName(const String& name) {
    mRangeNames.push_back(name);
    UpdateLabel();
}

double RangeSlider::GetFuzzyNumber() const {
    ControlRef slider = mSlider->GetControlRef();
    // Doubles hold every 32-bit value exactly, so hi - lo cannot overflow as it could in SInt32.
    double lo = GetControl32BitMinimum(slider), hi = GetControl32BitMaximum(slider);
    if (hi <= lo) {
        return 0;
    }
    return (GetControl32BitValue(slider) - lo) / (hi - lo);
}

void RangeSlider::SetFuzzyNumber(double fraction) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(fraction >= 0)) {
        fraction = 0;
    }
    fraction = std::min(fraction, 1.0);
    ControlRef slider = mSlider->GetControlRef();
    double lo = GetControl32BitMinimum(slider), hi = GetControl32BitMaximum(slider);
    // Drops the fraction: 0.55 on a range of 0 to 10 sets 5, so GetFuzzyNumber then answers 0.5.
    // mUserChanged keeps its state here, unlike in SetValue.
    SetControl32BitValue(slider, static_cast<SInt32>(std::trunc(lo + (hi - lo) * fraction)));
    mSlider->Invalidate();
    UpdateLabel();
}

void RangeSlider::SetValue(SInt32 value) {
    SetControl32BitValue(mSlider->GetControlRef(), value);
    mSlider->Invalidate();
    mUserChanged = false;
}

// The end names are kept for the ends: the first for the minimum, the last for the maximum and the
// step just below it. With four names on 0 to 100, 49 gives 49 * 2 / 100 + 1 = 1, 50 gives 2, and
// 99 gives 3. With two names, any value above the minimum shows the second. Call this after
// SetValue or a change of range.
void RangeSlider::UpdateLabel() {
    if (mRangeNames.empty()) {
        mLabel->SetText(String());
        return;
    }
    ControlRef slider = mSlider->GetControlRef();
    // 64-bit arithmetic keeps the differences and the product below from overflowing.
    std::int64_t v = GetControl32BitValue(slider);
    std::int64_t lo = GetControl32BitMinimum(slider), hi = GetControl32BitMaximum(slider);
    auto n = static_cast<std::int64_t>(mRangeNames.size());
    std::int64_t index = 0;
    if (v <= lo || n < 2) {
        index = 0;
    } else if (v >= hi - 1) {
        index = n - 1;
    } else {
        // lo < v < hi - 1, so the range is at least 2 wide.
        index = (v - lo) * (n - 2) / (hi - lo) + 1;
    }
    mLabel->SetText(
        mRangeNames[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, n - 1))]);
}

String RangeSlider::GetLabelText() const {
    return mLabel->GetText();
}

OSStatus RangeSlider::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    UInt32 sliderCommand = 0;
    ThrowIfError(GetControlCommandID(mSlider->GetControlRef(), &sliderCommand));
    // Tested first, so if both commands had the same ID it would count as a release.
    bool released = command.commandID == sliderCommand;
    bool moving = !released && command.commandID == mSlider->GetTrackingCommandID();
    if (!released && !moving) {
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
    UpdateLabel();
    // Draws the new word at once instead of waiting for the next update, which matters during a
    // drag.
    UpdateNow();
    mUserChanged = true;
    if (released || mOwnTrackingCommand) {
        // Not handled lets the command travel on to the owner, even though the label has been
        // updated.
        return eventNotHandledErr;
    }
    return noErr;
}

void RangeSlider::ComputeGeometry() {
    Geometry g = mLabel->GetGeometry();
    // Where label and slider meet, only the draw margins count. PositionSubControlsVertically
    // leaves the same gap, so change the two together.
    g.mFullBottom = g.mDrawBottom;
    Geometry slider = mSlider->GetGeometry();
    slider.mFullTop = slider.mDrawTop;
    slider.mMaxWidth = slider.mIdealWidth;
    g.ExtendDown(slider, 0);
    g.mMaxWidth = slider.mIdealWidth;
    g.GrowWidth(slider);
    mGeometry = g;
}

void RangeSlider::PositionSubControlsHorizontally(float min, float max) {
    mLabel->SetHorizontalFrame(min, max);
    mSlider->SetHorizontalFrame(min, max);
}

void RangeSlider::PositionSubControlsVertically(float min, float max) {
    const Geometry& label = mLabel->GetGeometry();
    float labelBottom = min + label.mMinHeight;
    mLabel->SetVerticalFrame(min, labelBottom);
    float top = labelBottom + label.mDrawBottom + mSlider->GetGeometry().mDrawTop;
    // With a label 14 high from 0 and draw margins of 2 and 3, the slider starts at 19. If max is
    // 15 it starts there with no height, rather than upside down.
    mSlider->SetVerticalFrame(std::min(top, max), max);
}

} // namespace MacFramework
