// MacFramework::DisclosureTriangle: the triangle that shows or hides a part
// of a window, with its title beside it. A click flips its value (1: the
// part shows) and then sends its command.
#pragma once

#include "Interface/Control.h"

namespace MacFramework {

class DisclosureTriangle : public Control {
public:
    DisclosureTriangle(Control& parent, CFStringRef title, bool expanded, UInt32 commandID);

    bool IsExpanded() const { return GetValue() != 0; }
};

} // namespace MacFramework
