// MacFramework::GroupBox: a titled frame around a group of controls.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class String;

class GroupBox : public Control {
public:
    GroupBox(Control& parent, const String& title, bool primary);

private:
    static ControlRef MakeControl(Control& parent, const String& title, bool primary);
};

} // namespace MacFramework
