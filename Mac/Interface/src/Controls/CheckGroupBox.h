// MacFramework::CheckGroupBox: a group box titled by a check box, holding
// one control (usually a layout). Unticking the box disables everything
// inside it, however deep; ticking it enables everything again.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class String;

class CheckGroupBox : public Control {
public:
    static constexpr UInt32 kToggledCommand = 'Cgbt';

    CheckGroupBox(Control& parent, const String& title, SInt32 initialValue, bool primary,
                  bool autoToggle);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void GetContentBounds(CGRect& bounds) override;
    void SetValue(SInt32 value) override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
    void ComputeGeometry() override;

private:
    static ControlRef MakeControl(Control& parent, const String& title, SInt32 initialValue,
                                  bool primary, bool autoToggle);
    void EnableContents();
};

} // namespace MacFramework
