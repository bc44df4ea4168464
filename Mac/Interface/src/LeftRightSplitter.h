// MacFramework::LeftRightSplitter: two panes side by side with a divider
// that the user drags. The divider is the gap between the panes, at least
// kMinimumGapSize wide; its place is kept as the share of the available
// width that goes to the left pane, so the panes keep their ratio as the
// splitter is resized.
#pragma once

#include "Interface/HorizontalLayout.h"

namespace MacFramework {

class LeftRightSplitter : public HorizontalLayout {
public:
    static constexpr float kMinimumGapSize = 4.0f;

    LeftRightSplitter(Control& parent, double proportion);

    // Child 0 and the last child (the same with one child); null without.
    Control* GetLeftPane() const;
    Control* GetRightPane() const;
    double GetProportion() const { return mProportion; }
    // Held to 0..1; a change repositions the panes.
    void SetProportion(double proportion);
    void SetLeftPaneWidth(float width);
    // The divider: between the panes, across the splitter's height.
    void GetActiveArea(CGRect& area);

    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
    bool GetMouseTrackingBounds(CGRect& bounds) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& start, UInt32 modifiers) override;

private:
    // Places the panes in min..max with the left pane's wanted width.
    void PlacePanes(float min, float max, float left, float available);

    double mProportion;
};

} // namespace MacFramework
