/*
 * Draws a small bevel button with a popup arrow centred in it and runs its own mouse tracking loop
 * while the button is held. The arrow's size, which follows from the orientation and size given at
 * construction, sets both the control's fixed size and the box the arrow is drawn in. Tracking
 * keeps the pressed state in mDrawInfo, which drawing reads, and sends the command either
 * repeatedly during the hold or once on release.
 */
#include "Mac/Interface/Calendar/LeftRightArrows.h"

#include "Interface/Drawing/Graphics.h"
#include "Interface/Layouts/Geometry.h"

#include <Carbon/LowMem.h>
#include <Carbon/MacWindows.h>

#include <algorithm>

namespace Vantrell::Merrow::Interface {

namespace {
constexpr float kArrowLengths[] = {3, 5, 7, 9};
constexpr double kTicksPerSecond = 60.0;
} // namespace

LeftRightArrows::LeftRightArrows(MacFramework::Control& parent, unsigned short orientation,
                                 unsigned short size)
    : CustomHIView(parent, 0)
    , mOrientation(orientation)
    , mSize(size)
    , mDrawInfo{0, kThemeStateActive, kThemeSmallBevelButton, 0, 0} {}

LeftRightArrows::~LeftRightArrows() = default;

ControlPartCode LeftRightArrows::GetPartCodeAtLocation(Point) {
    return 1;
}

float LeftRightArrows::GetArrowLength() const {
    // Sizes above 3 take the last entry, so the index stays inside the table.
    return kArrowLengths[mSize < 4 ? mSize : 3];
}

CGSize LeftRightArrows::GetArrowSize() const {
    const float length = GetArrowLength();
    // A whole number for the odd lengths in the table: 5 gives 3, so a left or right arrow is 3
    // wide and 5 high, and an up or down arrow 5 wide and 3 high.
    const float half = (length + 1) * 0.5f;
    const bool horizontal = mOrientation == kThemeArrowLeft || mOrientation == kThemeArrowRight;
    return horizontal ? CGSizeMake(half, length) : CGSizeMake(length, half);
}

void LeftRightArrows::ComputeGeometry() {
    // The custom view's default asks for 64 points: this button is no
    // bigger than its arrow and a bevel around it.
    mGeometry = MacFramework::Geometry(0, 0);
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
    const CGSize arrow = GetArrowSize();
    mGeometry.IncreaseSize(9 + float(arrow.width), 7 + float(arrow.height));
    // A button of its own size: a row of controls does not stretch it.
    mGeometry.mMaxWidth = mGeometry.mIdealWidth;
    mGeometry.mMaxHeight = mGeometry.mIdealHeight;
}

void LeftRightArrows::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                        MacFramework::RedrawRegion&) {
    Vantrell::Graphics::Scope scope(context);
    // A pressed state belongs to TrackMouse and must survive the redraw it asks for; any other
    // state is taken afresh from the control.
    if (mDrawInfo.state != kThemeStatePressed) {
        mDrawInfo.state = GetThemeDrawState();
    }
    CGRect label = bounds;
    HIThemeDrawButton(&bounds, &mDrawInfo, context, kHIThemeOrientationNormal, &label);
    const CGSize arrow = GetArrowSize();
    const CGRect box = CGRectMake(label.origin.x + (label.size.width - arrow.width) / 2,
                                  label.origin.y + (label.size.height - arrow.height) / 2,
                                  arrow.width, arrow.height);
    const HIThemePopupArrowDrawInfo info{0, mDrawInfo.state, mOrientation, mSize};
    HIThemeDrawPopupArrow(&box, &info, context, kHIThemeOrientationNormal);
}

OSStatus LeftRightArrows::TrackMouse(const CGPoint& start, UInt32) {
    const UInt32 command = mCommand;
    const EventTime firstWait = LMGetKeyThresh() / kTicksPerSecond;
    const EventTime repeatWait = LMGetKeyRepThresh() / kTicksPerSecond;
    EventTime wait = firstWait;
    EventTime deadline = GetCurrentEventTime() + wait;
    bool repeated = false;
    CGPoint where = start;
    CGRect bounds;
    HIViewGetBounds(GetControlRef(), &bounds);
    for (;;) {
        const ThemeDrawState state =
            CGRectContainsPoint(bounds, where) ? kThemeStatePressed : kThemeStateActive;
        if (state != mDrawInfo.state) {
            mDrawInfo.state = state;
            UpdateNow();
        }
        // The deadline may already have passed, and a negative timeout must not get through, as
        // kEventDurationForever is itself negative.
        const EventTimeout timeout =
            mAutoRepeat ? std::max(deadline - GetCurrentEventTime(), 0.0) : kEventDurationForever;
        const MouseTrackingResult result = TrackMouseInView(where, timeout);
        // The time that passed under the press repeats the command, whatever
        // ended the wait: a timeout, or input that came after the moment.
        while (mAutoRepeat && GetCurrentEventTime() >= deadline) {
            if (mDrawInfo.state != kThemeStatePressed) {
                // Held outside the button: the same wait starts again.
                deadline = GetCurrentEventTime() + wait;
                break;
            }
            if (command != 0) {
                SendCommand(command);
            }
            UpdateNow();
            repeated = true;
            wait = repeatWait;
            // Counted from the old deadline, not from now, so a slow command does not shift the
            // rhythm: with waits of 0.4 and 0.1 seconds, repeats are due at 0.4, 0.5 and 0.6.
            deadline += wait;
        }
        if (result == kMouseTrackingMouseUp) {
            break;
        }
    }
    const bool inside = CGRectContainsPoint(bounds, where);
    mDrawInfo.state = kThemeStateActive;
    Invalidate();
    // A press that has already repeated sends nothing more on release, and letting go outside
    // cancels the click.
    if (inside && !repeated && command != 0) {
        SendCommand(command);
    }
    return noErr;
}

} // namespace Vantrell::Merrow::Interface
