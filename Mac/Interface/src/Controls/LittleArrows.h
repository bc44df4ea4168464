// MacFramework::LittleArrows: the standard up-and-down arrows, sized by the
// theme.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class LittleArrows : public Control {
public:
    // 13 by 23, value 5 in 0 to 10, stepping by 1; failure throws.
    static ControlRef MakeLittleArrows(WindowRef window);
    explicit LittleArrows(Control& parent);
    ~LittleArrows() override;

    void ComputeGeometry() override;
};

} // namespace MacFramework
