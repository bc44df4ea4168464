/*
 * Wraps a plain HIView in a Control whose drawing, hit testing, tracking, drag and scrolling
 * events become virtual calls. Subclasses override those hooks; the versions here draw nothing,
 * hit nothing, refuse drags and leave tracking unhandled. HandleEvent unpacks the Carbon
 * parameters, calls a hook and writes the answer back into the event, passing the rest to
 * Control::HandleEvent. Scrolling keeps no state of its own: the offset is the origin of the
 * view's bounds, which ScrollTo sets and GetOrigin reads back. Code that changes the extent of the
 * content has to call ImageSizeChanged so that an enclosing scroll view can ask for the sizes
 * again.
 */
#include "Interface/Controls/CustomHIView.h"

#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Events/EventParameter.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/HIScrollView.h>

#include <algorithm>

namespace MacFramework {
namespace {

// Each entry has its branch in HandleEvent. A new kind needs both: without an entry here this
// registration does not deliver it, and without a branch it goes on to Control.
const EventTypeSpec kCustomEventTypes[] = {
    {kEventClassControl, kEventControlDragEnter},
    {kEventClassControl, kEventControlDragWithin},
    {kEventClassControl, kEventControlDragLeave},
    {kEventClassControl, kEventControlDragReceive},
    {kEventClassControl, kEventControlDraw},
    {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlHitTest},
    {kEventClassScrollable, kEventScrollableGetInfo},
    {kEventClassScrollable, kEventScrollableScrollTo},
};

constexpr UInt64 kSupportsFocus = 1 << 2;

// The part starts as kControlNoPart because the status is ignored: an event without the parameter
// reads as part 0.
ControlPartCode ReadPart(EventRef event) {
    ControlPartCode part = kControlNoPart;
    GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                      nullptr, &part);
    return part;
}

} // namespace

// Runs as an argument to the Control constructor, before that base exists, so it can use no member
// state. The new object's reference passes to Control, which drops it at destruction. A failed
// creation throws.
ControlRef CustomHIView::MakeView() {
    CarbonEvent initialize(kEventClassHIObject, kEventHIObjectInitialize);
    Rect bounds{0, 0, 100, 100};
    initialize.AddParameter(kEventParamBounds, bounds);
    HIObjectRef object = nullptr;
    ThrowIfError(HIObjectCreate(kHIViewClassID, initialize, &object));
    return reinterpret_cast<ControlRef>(object);
}

// The base comes first because the event registration needs a constructed handler and view. A
// feature call that fails throws, and the bases and members already built are then destroyed.
CustomHIView::CustomHIView(Control& parent, UInt64 features)
    : Control(parent, MakeView())
    , mCustomEventTypes(*this, static_cast<UInt32>(std::size(kCustomEventTypes)), kCustomEventTypes)
    , mFocusable((features & kSupportsFocus) != 0) {
    // Only the bits inside kChangeableFeatures reach the view from the caller's mask. Focus is
    // handled apart: features = 4 gives 4 & 4, so mFocusable is true.
    ControlRef view = GetControlRef();
    auto changeable = static_cast<OptionBits>(features & kChangeableFeatures);
    ThrowIfError(HIViewChangeFeatures(view, changeable, 0));
    if (mFocusable) {
        // Focus advance offers the focus to views that say they take it.
        ThrowIfError(HIViewChangeFeatures(view, kControlSupportsFocus, 0));
    }
    // HIViews are created hidden, so without this call the view would not appear.
    ThrowIfError(HIViewSetVisible(view, true));
}

CustomHIView::~CustomHIView() = default;

OSStatus CustomHIView::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    DebugBlock block('EvHa', "CustomHIView::HandleEvent");
    UInt32 eventClass = GetEventClass(event);
    UInt32 kind = GetEventKind(event);
    // Answers a scroll view's questions. Other kinds of this class fall through to the test below
    // and reach Control.
    if (eventClass == kEventClassScrollable) {
        if (kind == kEventScrollableGetInfo) {
            CGSize view = GetViewSize(), image = GetImageSize(), line = GetLineSize();
            CGPoint origin = GetOrigin();
            SetEventParameter(event, kEventParamViewSize, typeHISize, sizeof(view), &view);
            SetEventParameter(event, kEventParamImageSize, typeHISize, sizeof(image), &image);
            SetEventParameter(event, kEventParamLineSize, typeHISize, sizeof(line), &line);
            SetEventParameter(event, kEventParamOrigin, typeHIPoint, sizeof(origin), &origin);
            return noErr;
        }
        if (kind == kEventScrollableScrollTo) {
            ScrollTo(EventParameter<CGPoint>(event, kEventParamOrigin));
            return noErr;
        }
    }
    if (eventClass != kEventClassControl) {
        return Control::HandleEvent(callRef, event);
    }
    switch (kind) {
    // The part returned here decides whether a click lands on the view, so a subclass that wants
    // TrackMouse calls must also override GetPartCodeAtLocation.
    case kEventControlHitTest: {
        Point where = CarbonEventParam<typeQDPoint>(event, kEventParamMouseLocation);
        ControlPartCode part = GetPartCodeAtLocation(where);
        SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(part), &part);
        return noErr;
    }
    case kEventControlDraw: {
        DebugBlock::Print("Handling kEventControlDraw");
        CGRect bounds;
        GetSelfRelativeBounds(bounds);
        ControlPartCode part = ReadPart(event);
        CGContextRef context = CarbonEventParam<typeCGContextRef>(event, kEventParamCGContextRef);
        DebugBlock::Print("got params");
        RedrawRegion region(event);
        DebugBlock::Print("got redrawRegion");
        DrawCustomControl(bounds, context, part, region);
        DebugBlock::Print("called DrawCustomControl");
        return noErr;
    }
    // The answer is written for refusals too, so the sender learns of both outcomes; DragEnter
    // runs only for a drag that was accepted.
    case kEventControlDragEnter: {
        DragRef drag = CarbonEventParam<typeDragRef>(event, kEventParamDragRef);
        Boolean acceptable = DragIsAcceptable(drag);
        SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, sizeof(acceptable),
                          &acceptable);
        if (acceptable) {
            DragEnter(drag);
        }
        return noErr;
    }
    case kEventControlDragWithin:
        DragWithin(CarbonEventParam<typeDragRef>(event, kEventParamDragRef));
        return noErr;
    case kEventControlDragLeave:
        DragLeave(CarbonEventParam<typeDragRef>(event, kEventParamDragRef));
        return noErr;
    case kEventControlDragReceive:
        return DragReceive(CarbonEventParam<typeDragRef>(event, kEventParamDragRef));
    case kEventControlTrack: {
        CGPoint where = EventParameter<CGPoint>(event, kEventParamMouseLocation);
        UInt32 modifiers = EventParameter<UInt32>(event, kEventParamKeyModifiers);
        // The hook's status is returned as it is, so eventNotHandledErr from the default lets
        // other handlers see the click.
        return TrackMouse(where, modifiers);
    }
    default:
        return Control::HandleEvent(callRef, event);
    }
}

// Treats the view as one focusable part, numbered 1. With the focus, a request for 0, next or
// previous answers 0 and gives it up, so tabbing moves on to another view. Without it, 1, next or
// previous answers 1 and takes it. For example, 65535 answers 1 on the first Tab and 0 on the
// second.
OSStatus CustomHIView::SetFocusPart(EventHandlerCallRef, EventRef event) {
    if (!mFocusable) {
        return eventNotHandledErr;
    }
    // Next and previous arrive as 65535 and 65534 when read unsigned.
    auto asked = static_cast<UInt16>(ReadPart(event));
    bool moving = asked == 0xFFFF || asked == 0xFFFE;
    ControlPartCode result = 0;
    if (HasKeyboardFocus()) {
        if (asked >= 1 && asked <= 65533) {
            return noErr; // a real part keeps the focus
        }
        result = 0;
    } else {
        if (asked == 1 || moving) {
            result = 1;
        } else {
            // Clearing a focus the view does not have, or asking for a part above 1, leaves the
            // event's part as it came.
            return noErr;
        }
    }
    SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(result), &result);
    return noErr;
}

// Fills the cached request with defaults; a subclass with content of its own overrides this and
// writes mGeometry itself.
void CustomHIView::ComputeGeometry() {
    DebugBlock block('Geom', "CustomHIView::ComputeGeometry");
    mGeometry = Geometry(32.0f, 32.0f);
    mGeometry.GrowIdealSizeTo(64.0f, 64.0f);
    mGeometry.mMaxWidth = 128.0f;
    mGeometry.mMaxHeight = 128.0f;
    mGeometry.IncreaseFullMargins(8.0f, 8.0f, 8.0f, 8.0f);
}

void CustomHIView::DrawCustomControl(const CGRect&, CGContextRef, short, RedrawRegion&) {}

ControlPartCode CustomHIView::GetPartCodeAtLocation(Point) {
    return kControlNoPart;
}

OSStatus CustomHIView::TrackMouse(const CGPoint&, UInt32) {
    return eventNotHandledErr;
}

bool CustomHIView::DragIsAcceptable(DragRef) {
    return false;
}

void CustomHIView::DragEnter(DragRef) {}

void CustomHIView::DragWithin(DragRef) {}

void CustomHIView::DragLeave(DragRef) {}

OSStatus CustomHIView::DragReceive(DragRef) {
    return eventNotHandledErr;
}

// Child frames are parent-relative, so scrolling does not change the result. Children spanning
// (10, 10)-(50, 40) and (-5, 0)-(20, 60) give 55 by 60; no children give 0 by 0.
CGSize CustomHIView::GetImageSize() {
    // The union with the empty rect at the origin: the image always
    // starts there.
    CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        // Subviews without a framework object come back null and do not count towards the size.
        if (Control* child = GetSubControl(i)) {
            CGRect frame;
            child->GetParentRelativeBounds(frame);
            minX = std::min(minX, CGRectGetMinX(frame));
            minY = std::min(minY, CGRectGetMinY(frame));
            maxX = std::max(maxX, CGRectGetMaxX(frame));
            maxY = std::max(maxY, CGRectGetMaxY(frame));
        }
    }
    return CGSizeMake(maxX - minX, maxY - minY);
}

CGSize CustomHIView::GetViewSize() const {
    HIRect bounds;
    HIViewGetBounds(GetControlRef(), &bounds);
    return bounds.size;
}

CGPoint CustomHIView::GetOrigin() const {
    HIRect bounds;
    HIViewGetBounds(GetControlRef(), &bounds);
    return bounds.origin;
}

// Setting the bounds origin shifts the content and subviews but does not redraw, hence the
// Invalidate.
void CustomHIView::ScrollTo(CGPoint origin) {
    HIViewSetBoundsOrigin(GetControlRef(), origin.x, origin.y);
    Invalidate();
}

// Notifies the direct superview only, so the scroll view has to be the immediate parent. Without a
// superview nothing is sent.
void CustomHIView::ImageSizeChanged() {
    CarbonEvent changed(kEventClassScrollable, kEventScrollableInfoChanged);
    if (HIViewRef superview = HIViewGetSuperview(GetControlRef())) {
        SendEventToEventTarget(changed, GetControlEventTarget(superview));
    }
}

// Blocks until the mouse does something or the timeout passes. The port's local point is
// converted, so the caller gets view coordinates that include the scroll offset.
MouseTrackingResult CustomHIView::TrackMouseInView(CGPoint& where, EventTimeout timeout) {
    Point point{0, 0};
    MouseTrackingResult result = kMouseTrackingTimedOut;
    TrackMouseLocationWithOptions(GetControlPort(), 0, timeout, &point, nullptr, &result);
    WindowContentToViewCoordinates(point, where);
    return result;
}

// Darken keeps the lower value of each channel: over white the frame shows its full colour, while
// black content under it stays black.
void CustomHIView::DrawStandardDragHilite(CGContextRef context) {
    CGRect bounds;
    HIViewGetBounds(GetControlRef(), &bounds);
    // The theme's drag-highlight colour.
    Vantrell::Graphics::StrokeInsideRect(context, bounds,
                                         Vantrell::Graphics::QuartzColor(0.24f, 0.5f, 0.85f, 1.0f),
                                         3.0f, kCGBlendModeDarken);
}

} // namespace MacFramework
