// MacFramework::PushButton: a push button that sends its command; it can be
// the window's default button (Return) and, with the command 'not!', its
// cancel button (Escape).
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class PushButton : public Control {
public:
    PushButton(Control& parent, CFStringRef title, UInt32 commandID, bool isDefault);
    // A classic button (NewControl) titled by a Pascal string.
    PushButton(Control& parent, const unsigned char* title, UInt32 commandID, bool isDefault);

    void ComputeGeometry() override;
    void GetBoundsAdjustment(Geometry::HIMargins& margins) override;
    float AdjustBaseline(float baseline) override;

private:
    static ControlRef MakeControl(Control& parent, CFStringRef title);
    static ControlRef MakeClassicControl(const unsigned char* title);
    void SetUp(UInt32 commandID, bool isDefault);
};

} // namespace MacFramework
