// MacFramework::Splitter: two panes along one axis with a divider that the
// user drags. The divider is the gap between the panes, at least
// kMinimumGapSize long, drawn as a groove; the mouse takes it anywhere in a
// band of the theme's divider thickness around it. Its place is kept as the share of the available
// length that goes to the first pane, so the panes keep their ratio as the
// splitter is resized. LeftRightSplitter and TopBottomSplitter name the two
// axes' panes.
#pragma once

#include "Interface/Layouts/Geometry.h"
#include "Interface/Layouts/Layout.h"

namespace MacFramework {

class Splitter : public Layout {
public:
    static constexpr float kMinimumGapSize = 4.0f;

    // The panes lie along axis: kHorizontalAxis side by side,
    // kVerticalAxis one above the other.
    Splitter(Control& parent, Axis axis, double proportion);

    Axis GetAxis() const { return mAxis; }
    // Child 0 and the last child (the same with one child); null without.
    Control* GetFirstPane() const;
    Control* GetSecondPane() const;
    double GetProportion() const { return mProportion; }
    // Held to 0..1; a change repositions the panes.
    void SetProportion(double proportion);
    // Moves the divider so that the first pane gets length, within the
    // panes' minimums.
    void SetFirstPaneLength(float length);
    // The divider: between the panes, across the whole splitter.
    void GetActiveArea(CGRect& area);
    // Where the mouse takes the divider: the active area grown along the
    // axis to the theme's divider thickness, within the splitter.
    void GetGrabArea(CGRect& area);

    // The request of a horizontal or vertical layout along the axis, so the
    // divider takes no room beyond what the panes' margins ask for.
    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
    bool GetMouseTrackingBounds(CGRect& bounds) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& start, UInt32 modifiers) override;

private:
    void PositionAlong(float min, float max);
    void PositionAcross(float min, float max);
    // Places the panes in min..max along the axis with the first pane's
    // wanted length.
    void PlacePanes(float min, float max, float first, float available);
    void PlaceAlong(Control& pane, float min, float max);
    // The room the panes share: the length less the divider.
    float Available(float length) const;
    float MinimumLength(Control& pane) const;

    Axis mAxis;
    double mProportion;
};

} // namespace MacFramework
