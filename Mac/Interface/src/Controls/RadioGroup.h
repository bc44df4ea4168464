// MacFramework::RadioGroup: the radio buttons embedded in it, one above the
// other, of which one is on; its value is the index (from 1) of that one.
#pragma once

#include "Interface/Controls/Control.h"

#include <memory>

namespace MacFramework {

class SpreadArrangement;
class StackedArrangement;

class RadioGroup : public Control {
public:
    explicit RadioGroup(Control& parent);
    // The arrangements go before the control.
    ~RadioGroup() override;

    void ComputeGeometry() override;
    // Only the structure: the layout bounds grown by the draw margins.
    OSStatus GetPartBounds(ControlPartCode part, CGRect& bounds) override;

private:
    static ControlRef MakeControl(Control& parent);

    std::unique_ptr<SpreadArrangement> mVertical;
    std::unique_ptr<StackedArrangement> mHorizontal;
};

} // namespace MacFramework
