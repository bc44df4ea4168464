// MacFramework::BevelButton: a square-cornered button showing its title
// (and an icon beside it once given one); with behaviour 256 each click
// toggles its value between 0 and 1.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class Icon;

class BevelButton : public Control {
public:
    BevelButton(Control& parent, CFStringRef title, UInt16 thickness, UInt16 behaviour);

    // Shows the icon beside the title (the button holds it while shown).
    void SetIcon(const Icon& icon);

private:
    static ControlRef MakeControl(Control& parent, CFStringRef title, UInt16 thickness,
                                  UInt16 behaviour);
};

} // namespace MacFramework
