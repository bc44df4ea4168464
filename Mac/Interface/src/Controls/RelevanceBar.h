// MacFramework::RelevanceBar: a bar that shows a value's share of a range.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class RelevanceBar : public Control {
public:
    static ControlRef MakeRelevanceBar(WindowRef window, SInt32 value, SInt32 minimum,
                                       SInt32 maximum);
    RelevanceBar(Control& parent, SInt32 value, SInt32 minimum, SInt32 maximum);
};

} // namespace MacFramework
