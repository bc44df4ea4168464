// MacFramework::LeftRightSplitter: two panes side by side with a divider
// that the user drags; the left pane's share of the available width is kept
// as the splitter is resized.
#pragma once

#include "Interface/Layouts/Splitter.h"

namespace MacFramework {

class LeftRightSplitter : public Splitter {
public:
    LeftRightSplitter(Control& parent, double proportion)
        : Splitter(parent, kHorizontalAxis, proportion) {}

    Control* GetLeftPane() const { return GetFirstPane(); }
    Control* GetRightPane() const { return GetSecondPane(); }
    void SetLeftPaneWidth(float width) { SetFirstPaneLength(width); }
};

} // namespace MacFramework
