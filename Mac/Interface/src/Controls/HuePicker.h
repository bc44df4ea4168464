// MacFramework::HuePicker: a ring of colours from which the user drags a
// hue. Hues run clockwise from the right (3 o'clock), as angles do in the
// view's coordinates; a marker inside the ring points at the current hue.
// While the user drags, the picker sends its command each time the hue
// changes, and not once more at the release.
#pragma once

#include "Interface/Controls/CustomHIView.h"

namespace MacFramework {

class HuePicker : public CustomHIView {
public:
    explicit HuePicker(Control& parent);

    // The hue, 0..65535 around the circle.
    unsigned short GetHue() const { return mHue; }
    // Stores the hue and redraws.
    void SetHue(unsigned short hue);

    // Radians: hue × 2π / 65535.
    static float HueToAngle(unsigned short hue);
    // The inverse, truncated toward zero and taken modulo 65536, so that
    // slightly negative angles give hues just under 65536.
    static unsigned short AngleToHue(float angle);
    // The point's angle around the centre of the view, clockwise from the
    // positive x axis (y grows downward), in -π/2 .. 3π/2.
    float AngleOf(const CGPoint& point) const;

    void ComputeGeometry() override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           RedrawRegion& region) override;
    // The whole view is one part (1).
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    // The track answers no part: the drag has sent the command for each
    // change already, so the toolbox must not send it again for the click.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

private:
    unsigned short mHue = 0;
};

} // namespace MacFramework
