// MacFramework::RangeSlider: a slider with a word above it. The position is
// read and set as a fraction from 0 to 1 (the fuzzy number); the label shows
// one of the range names, the first at the low end, the last at the high
// end and the others sharing the interior evenly, and follows the thumb
// while it is dragged.
#pragma once

#include "Interface/Layouts/VerticalLayout.h"

#include "Platform/String.h"

#include <memory>
#include <vector>

namespace MacFramework {

class Slider;
class VariableText;

class RangeSlider : public VerticalLayout {
public:
    // Tracking command 0: the label follows the thumb and the moves stay
    // here; with one of its own the owner hears every move too.
    RangeSlider(Control& parent, UInt32 commandID, UInt32 trackingCommandID);
    ~RangeSlider() override;

    void AddRangeName(const String& name);
    // 0 for a slider whose range is empty.
    double GetFuzzyNumber() const;
    // The fraction is held to 0 to 1 (NaN counts as 0).
    void SetFuzzyNumber(double fraction);
    // The slider's value; the label stays as it was.
    void SetValue(SInt32 value) override;
    void UpdateLabel();

    // The name the label shows ("" without names).
    String GetLabelText() const;
    // Whether the user moved the slider since the last SetValue.
    bool UserChanged() const { return mUserChanged; }
    Slider& GetSlider() { return *mSlider; }

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    std::unique_ptr<VariableText> mLabel;
    std::unique_ptr<Slider> mSlider;
    std::vector<String> mRangeNames;
    bool mOwnTrackingCommand;
    bool mUserChanged = false;
};

} // namespace MacFramework
