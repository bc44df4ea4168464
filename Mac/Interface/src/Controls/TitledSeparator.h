// MacFramework::TitledSeparator: a title followed by a line to the right
// edge, heading a group of controls.
#pragma once

#include "Interface/Controls/Separator.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/HorizontalLayout.h"

namespace MacFramework {

class TitledSeparator : public HorizontalLayout {
public:
    // Compact keeps 4 points above the title instead of 20.
    TitledSeparator(Control& parent, const String& title, bool compact);

    void ComputeGeometry() override;

private:
    StaticText mTitle;
    Separator mLine;
    bool mCompact;
};

} // namespace MacFramework
