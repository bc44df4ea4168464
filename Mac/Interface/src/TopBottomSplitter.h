// MacFramework::TopBottomSplitter: two panes one above the other with a
// divider that the user drags; the top pane's share of the available
// height is kept as the splitter is resized.
#pragma once

#include "Interface/VerticalLayout.h"

namespace MacFramework {

class TopBottomSplitter : public VerticalLayout {
public:
    static constexpr float kMinimumGapSize = 4.0f;

    TopBottomSplitter(Control& parent, double proportion);

    Control* GetTopPane() const;
    Control* GetBottomPane() const;
    double GetProportion() const { return mProportion; }
    void SetProportion(double proportion);
    void SetTopPaneHeight(float height);
    void GetActiveArea(CGRect& area);

    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
    bool GetMouseTrackingBounds(CGRect& bounds) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& start, UInt32 modifiers) override;

private:
    void PlacePanes(float min, float max, float top, float available);

    double mProportion;
};

} // namespace MacFramework
