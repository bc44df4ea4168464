// Vantrell::Interface::ComboBox: the toolbox combo box (a text field with a
// list of choices that completes what is typed) as a framework control; it
// asks for room for its widest choice.
#pragma once

#include "Interface/Controls/Control.h"

#include <CoreFoundation/CFArray.h>

namespace MacFramework {
class String;
}

namespace Vantrell::Interface {

class ComboBox : public MacFramework::Control {
public:
    explicit ComboBox(MacFramework::Control& parent);

    MacFramework::String GetTextValue() const;
    void SetTextValue(CFStringRef text);
    void SetChoices(CFArrayRef choices);

    void ComputeGeometry() override;
    float AdjustBaseline(float baseline) override;

private:
    static ControlRef MakeControl();
};

} // namespace Vantrell::Interface
