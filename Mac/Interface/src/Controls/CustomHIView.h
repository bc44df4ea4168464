// MacFramework::CustomHIView: a control over a plain view that the framework
// creates itself, turning its draw, hit-test, track, drag and scroll events
// into virtual calls for subclasses (lists, charts, layouts, scroll content).
#pragma once

#include "Interface/Controls/Control.h"

#include <Carbon/Drag.h>

namespace MacFramework {

class RedrawRegion;

class CustomHIView : public Control {
public:
    // The view features that a view may change: bits 0, 1, 8, 23, 24, 25,
    // 27, 28 and 29.
    static constexpr UInt64 kChangeableFeatures = 0x3B800103;

    // Creates the view, embeds it in the parent and shows it; bit 2 of the
    // features (supports focus) makes it focusable. Failures throw
    // ErrorCodeException.
    CustomHIView(Control& parent, UInt64 features);
    ~CustomHIView() override;

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    void ComputeGeometry() override;
    // One focus part (1) when focusable; not handled otherwise.
    OSStatus SetFocusPart(EventHandlerCallRef callRef, EventRef event) override;

    virtual void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                                   RedrawRegion& region);
    virtual ControlPartCode GetPartCodeAtLocation(Point where);
    virtual OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers);
    virtual bool DragIsAcceptable(DragRef drag);
    virtual void DragEnter(DragRef drag);
    virtual void DragWithin(DragRef drag);
    virtual void DragLeave(DragRef drag);
    virtual OSStatus DragReceive(DragRef drag);
    // The union of the sub-controls' bounds, each in its own coordinates,
    // from an empty rect at the origin; views without a framework object
    // are skipped.
    virtual CGSize GetImageSize();

    CGSize GetLineSize() const { return CGSizeMake(20.0, 20.0); }
    CGSize GetViewSize() const;
    CGPoint GetOrigin() const;
    void ScrollTo(CGPoint origin);
    // Tells an enclosing scroll view to read the sizes again.
    void ImageSizeChanged();
    // One step of a tracking loop: waits for the next mouse event (or the
    // timeout, in seconds; -1 for none), puts its point in view
    // coordinates, and answers the tracking result.
    MouseTrackingResult TrackMouseInView(CGPoint& where, EventTimeout timeout);
    void DrawStandardDragHilite(CGContextRef context);
    bool IsFocusable() const { return mFocusable; }

private:
    static ControlRef MakeView();

    EventTypes mCustomEventTypes;
    bool mFocusable;
};

} // namespace MacFramework
