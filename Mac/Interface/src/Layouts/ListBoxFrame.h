// MacFramework::ListBoxFrame: a horizontal layout that draws a theme frame
// (a list box's or a text field's) around its children on white, with the
// focus ring while one of them has the keyboard focus. With two children
// the first (a scroll bar) hugs the right edge at its ideal width and the
// second (the list) takes the rest.
#pragma once

#include "Interface/Layouts/HorizontalLayout.h"

namespace MacFramework {

class ListBoxFrame : public HorizontalLayout {
public:
    // The frame kind: 0 a square text field's, 1 a list box's.
    ListBoxFrame(Control& parent, UInt32 frameKind);
    ~ListBoxFrame() override;

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
    void GainedKeyboardFocus(Control* focused) override;
    void LostKeyboardFocus(Control* focused) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           RedrawRegion& region) override;

private:
    UInt32 mFrameKind;
};

} // namespace MacFramework
