// MacFramework::DragTask: one drag that starts in a control. The control
// adds the data flavours, gives the dragged region and draws the image; the
// task runs the Drag Manager's tracking with a one-pixel outline of the
// region and the image under the mouse. The constructor returns when the
// drag is over.
#pragma once

#include <Carbon/Drag.h>
#include <CoreGraphics/CGGeometry.h>

#include <cstdint>

namespace MacFramework {

class Control;

class DragTask {
public:
    // The start is the mouse-down point in the control's view coordinates.
    // A failure to create the drag throws ErrorCodeException; the drag's own
    // result (a cancel too) is kept, not thrown.
    DragTask(Control& control, const CGPoint& start, std::uint32_t modifiers);
    ~DragTask();
    DragTask(const DragTask&) = delete;
    DragTask& operator=(const DragTask&) = delete;

    // Where the drop went as the Drag Manager tells it; 'unkn' when it
    // cannot.
    StandardDropLocation GetStandardDropLocation() const;
    OSErr GetTrackingResult() const { return mTrackingResult; }
    Control& GetControl() const { return mControl; }

    // Controls add their flavours here (item reference 0 for one item).
    DragRef mDragRef = nullptr;

private:
    void Run(const CGPoint& start, std::uint32_t modifiers);
    void DoDrag(RgnHandle region, Point topLeft, const CGPoint& start, std::uint32_t modifiers);

    Control& mControl;
    OSErr mTrackingResult = noErr;
};

} // namespace MacFramework
