/*
 * Shows a Quartz image in an HIImageView at one point per pixel and answers the Help Manager when
 * a help text is set. The draggable variant takes over the control click and follows the mouse
 * itself until the button is released or the pointer leaves the picture. A release inside is
 * posted again and the click is passed on unhandled; leaving the picture starts a drag.
 */
#include "Interface/Controls/PictureControl.h"

#include "Interface/Events/DragTask.h"
#include "Platform/ThrowIfError.h"
#include "Platform/ToolboxRef.h"

#include <Carbon/HIImageViews.h>
#include <Carbon/MacWindows.h>
#include <Carbon/ThemeCursors.h>
#include <CoreGraphics/CGImage.h>

#include <iterator>

namespace MacFramework {

namespace {

const EventTypeSpec kDraggableEventTypes[] = {{kEventClassControl, kEventControlClick}};

} // namespace

void DraggablePictureControl::GiveBackRelease(Point where) {
    // The click goes on to the standard tracking, which waits for the
    // release this loop took: it goes back to the front of the queue.
    Rect content{0, 0, 0, 0};
    GetWindowBounds(GetControlWindowRef(), kWindowContentRgn, &content);
    // The tracked point is relative to the window's content, while a mouse event carries global
    // coordinates: with content at (200, 100), a release at (30, 40) is posted at (230, 140).
    HIPoint global = CGPointMake(content.left + where.h, content.top + where.v);
    ToolboxRef<EventRef, ReleaseEvent> release;
    if (CreateEvent(nullptr, kEventClassMouse, kEventMouseUp, 0, kEventAttributeUserEvent,
                    release.Receive()) != noErr) {
        return;
    }
    SetEventParameter(release.Get(), kEventParamMouseLocation, typeHIPoint, sizeof(global),
                      &global);
    PostEventToQueue(GetMainEventQueue(), release.Get(), kEventPriorityHigh);
}

ControlRef PictureControl::MakeControl(CGImageRef image) {
    HIViewRef view = nullptr;
    ThrowIfError(HIImageViewCreate(image, &view));
    // HIViews are created hidden.
    HIViewSetVisible(view, true);
    // Only a starting frame; the size asked of the layout comes from ComputeGeometry.
    HIRect frame = CGRectMake(0, 0, 100, 100);
    HIViewSetFrame(view, &frame);
    return view;
}

PictureControl::PictureControl(Control& parent, CGImageRef image, bool)
    : Control(parent, MakeControl(image))
    , DynamicHelpContent(GetControlRef())
    , mImage(CGImageRetain(image)) {
    SetMinimumMargins(4, 4, 4, 4);
    Show();
}

PictureControl::~PictureControl() {
    // Balances the retain in the constructor; ComputeGeometry reads the image for as long as the
    // control lives.
    CGImageRelease(mImage);
}

void PictureControl::SetHelpText(const String& text) {
    if (text.empty()) {
        mHelpEnabled = false;
        return;
    }
    mHelpText = text;
    mHelpEnabled = true;
}

// Without a text, the answer also ends the search, so that no enclosing view's help appears over
// the picture. Otherwise the short and the expanded tag get the same string, which stays owned by
// mHelpText.
HMContentProvidedType PictureControl::SupplyContent(CGPoint, HMHelpContentRec* content) {
    if (!mHelpEnabled) {
        return kHMContentNotProvidedDontPropagate;
    }
    content->tagSide = 1;
    for (HMHelpContent& part : content->content) {
        part.contentType = kHMCFStringContent;
        part.u.tagCFString = mHelpText.Get();
    }
    return kHMContentProvided;
}

void PictureControl::ComputeGeometry() {
    mGeometry = Geometry();
    mGeometry.IncreaseSize(static_cast<float>(CGImageGetWidth(mImage)),
                           static_cast<float>(CGImageGetHeight(mImage)));
}

DraggablePictureControl::DraggablePictureControl(Control& parent, CGImageRef image)
    : PictureControl(parent, image)
    , mEventTypes(*this, static_cast<UInt32>(std::size(kDraggableEventTypes)),
                  kDraggableEventTypes) {
    EnableMouseTracking();
}

// Only the control click is treated here; other events go to the base class. The loop keeps
// control until the click is settled one way or the other.
OSStatus DraggablePictureControl::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlClick) {
        return PictureControl::HandleEvent(callRef, event);
    }
    if (!IsEnabled()) {
        return eventNotHandledErr;
    }
    // The click's location arrives in the view's own coordinates: the
    // drag starts there.
    CGPoint start = CGPointMake(0, 0);
    GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof(start), nullptr,
                      &start);
    // Content-relative bounds, to match the coordinates in which the tracking call reports the
    // mouse.
    CGRect bounds;
    GetWindowContentRelativeBounds(bounds);
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        // Waits for the mouse to move or the button to change, so the loop does not spin.
        ThrowIfError(TrackMouseLocation(GetControlPort(), &where, &result));
        if (result == kMouseTrackingMouseUp) {
            GiveBackRelease(where);
            return eventNotHandledErr;
        }
        if (!CGRectContainsPoint(bounds, CGPointMake(where.h, where.v))) {
            break;
        }
    }
    SetThemeCursor(kThemeClosedHandCursor);
    // Stays 0 if the event carries no modifiers.
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(modifiers),
                      nullptr, &modifiers);
    // The drag gets the point first clicked, not the one where the pointer left the picture.
    DragTask task(*this, start, modifiers);
    return noErr;
}

void DraggablePictureControl::MouseEntered(const CGPoint&, UInt32) {
    SetThemeCursor(kThemeOpenHandCursor);
}

} // namespace MacFramework
