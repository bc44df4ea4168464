// MacFramework::PopupArrow: the small triangle that shows a menu is there;
// always 32 by 32.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class PopupArrow : public Control {
public:
    PopupArrow(Control& parent, UInt16 orientation, UInt16 size);

    void ComputeGeometry() override;

private:
    static ControlRef MakeControl(Control& parent, UInt16 orientation, UInt16 size);
};

} // namespace MacFramework
