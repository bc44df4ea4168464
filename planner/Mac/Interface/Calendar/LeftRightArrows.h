// LeftRightArrows: the small arrow button with which the calendars step
// backwards and forwards: a themed small bevel with a popup arrow in it
// that sends its command on a click and repeats it at the keyboard's
// repeat rate while held down.
#pragma once

#include "Interface/Controls/CustomHIView.h"

#include <Carbon/HITheme.h>

namespace Vantrell::Merrow::Interface {

class LeftRightArrows : public MacFramework::CustomHIView {
public:
    // Orientation 0 left, 1 down, 2 right, 3 up; size 0 to 3 for arrows of
    // 3, 5, 7 and 9 points.
    LeftRightArrows(MacFramework::Control& parent, unsigned short orientation, unsigned short size);
    ~LeftRightArrows() override;

    ControlPartCode GetPartCodeAtLocation(Point where) override;
    void ComputeGeometry() override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    // The button sends its command itself, as its tracking decides: the
    // toolbox's own send after a click would step once more.
    void SetCommandID(UInt32 command) override { mCommand = command; }
    UInt32 GetArrowCommand() const { return mCommand; }

    // The arrow's length along and across its direction.
    float GetArrowLength() const;
    CGSize GetArrowSize() const;
    ThemeDrawState GetDrawState() const { return mDrawInfo.state; }

private:
    unsigned short mOrientation;
    unsigned short mSize;
    HIThemeButtonDrawInfo mDrawInfo;
    bool mAutoRepeat = true;
    UInt32 mCommand = 0;
};

} // namespace Vantrell::Merrow::Interface
