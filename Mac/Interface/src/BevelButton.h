// MacFramework::BevelButton: a square-cornered button showing its title;
// with behaviour 256 each click toggles its value between 0 and 1.
#pragma once

#include "Interface/Control.h"

namespace MacFramework {

class BevelButton : public Control {
public:
    BevelButton(Control& parent, CFStringRef title, UInt16 thickness, UInt16 behaviour);

private:
    static ControlRef MakeControl(Control& parent, CFStringRef title, UInt16 thickness,
                                  UInt16 behaviour);
};

} // namespace MacFramework
