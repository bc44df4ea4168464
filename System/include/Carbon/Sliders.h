// Two value controls: the slider (its thumb dragged along a track, the
// action called while it moves when tracking is live) and the little
// arrows (a value stepped up or down by an increment while an arrow is
// held).
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/HIScrollView.h>

struct Rect;

using ControlSliderOrientation = UInt16;
enum : ControlSliderOrientation {
    kControlSliderPointsDownOrRight = 0,
    kControlSliderPointsUpOrLeft = 1,
    kControlSliderDoesNotPoint = 2,
};

// A horizontal slider when the bounds are wider than high, else vertical.
// A press anywhere on the track moves the thumb there and then follows the
// mouse; the release sends the control's command.
OSStatus CreateSliderControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum,
                             SInt32 maximum, ControlSliderOrientation orientation,
                             UInt16 numTickMarks, Boolean liveTracking,
                             ControlActionUPP liveTrackingProc, ControlRef* outControl);
// The up arrow (part 20) raises the value by the increment, the down arrow
// (21) lowers it, within the range, once per press and again while held;
// the action is called after each step.
OSStatus CreateLittleArrowsControl(WindowRef window, const Rect* bounds, SInt32 value,
                                   SInt32 minimum, SInt32 maximum, SInt32 increment,
                                   ControlRef* outControl);
