// MacFramework::Separator: a line between groups of controls, as long as
// it is given.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class Separator : public Control {
public:
    explicit Separator(Control& parent);

    void ComputeGeometry() override;

private:
    static ControlRef MakeControl(Control& parent);
};

} // namespace MacFramework
