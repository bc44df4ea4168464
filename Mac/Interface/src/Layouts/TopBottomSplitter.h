// MacFramework::TopBottomSplitter: two panes one above the other with a
// divider that the user drags; the top pane's share of the available
// height is kept as the splitter is resized.
#pragma once

#include "Interface/Layouts/Splitter.h"

namespace MacFramework {

class TopBottomSplitter : public Splitter {
public:
    TopBottomSplitter(Control& parent, double proportion)
        : Splitter(parent, kVerticalAxis, proportion) {}

    Control* GetTopPane() const { return GetFirstPane(); }
    Control* GetBottomPane() const { return GetSecondPane(); }
    void SetTopPaneHeight(float height) { SetFirstPaneLength(height); }
};

} // namespace MacFramework
