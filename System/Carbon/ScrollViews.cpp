// The scrolling kinds: the scroll bar (arrows, pages, a thumb with live
// tracking), drawn and hit-tested as the theme's track, the scroll view
// that moves its content through the scrollable protocol, and two simple
// drawn kinds: the relevance bar and the window header, drawn plainly
// through Quartz.
#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"

#include <algorithm>
#include <cmath>
#include <set>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;
using Carbon::Internal::ViewKind;

namespace {

// How long an arrow or page press waits before it repeats.
constexpr EventTimeout kRepeatDelay = 0.05;

// A scroll bar as the theme sees it, in the bar's own coordinates: its
// parts, their bounds and the live value of a dragged thumb all come from
// the theme's track, so what the bar draws is what the mouse finds.
HIThemeTrackDrawInfo TrackOf(ControlRef bar, ThemeTrackPressState pressed = 0) {
    HIThemeTrackDrawInfo info{};
    SInt16 size = 0;
    // Size starts at 0, and any value other than 1 gives the medium bar, so a bar without a size
    // set is drawn at the medium width.
    GetControlData(bar, kControlNoPart, 'size', sizeof(size), &size, nullptr);
    info.kind = size == 1 ? kThemeSmallScrollBar : kThemeMediumScrollBar;
    info.bounds = CGRectMake(0, 0, bar->frame.size.width, bar->frame.size.height);
    info.min = bar->minimum;
    info.max = bar->maximum;
    info.value = bar->value;
    info.attributes = kThemeTrackShowThumb;
    // The shape of the frame decides the direction, not a stored flag. A square frame counts as
    // vertical here, which the optimal bounds case in KindStandardHandler matches with its >=
    // test.
    if (bar->frame.size.width > bar->frame.size.height) {
        info.attributes |= kThemeTrackHorizontal;
    }
    // The first test that holds wins: a disabled bar stays disabled even in an inactive window,
    // and a bar with an empty range (0 to 0, say) shows nothing to scroll only when it is enabled
    // and active.
    info.enableState = !IsControlEnabled(bar)         ? kThemeTrackDisabled
                       : !IsControlActive(bar)        ? kThemeTrackInactive
                       : bar->maximum <= bar->minimum ? kThemeTrackNothingToScroll
                                                      : kThemeTrackActive;
    info.trackInfo.scrollbar.viewsize = bar->viewSize;
    info.trackInfo.scrollbar.pressState = pressed;
    return info;
}

// Builds the track anew on each call, so the answer follows the bar's current value and frame.
// TrackBar relies on this when the thumb moves during a press.
ControlPartCode BarPartAt(ControlRef bar, HIPoint p) {
    HIThemeTrackDrawInfo info = TrackOf(bar);
    ControlPartCode part = kControlNoPart;
    HIThemeHitTestTrack(&info, &p, &part);
    return part;
}

bool IsHorizontal(const HIThemeTrackDrawInfo& info) {
    return (info.attributes & kThemeTrackHorizontal) != 0;
}

// What the theme draws held down while the part is tracked.
ThemeTrackPressState PressStateOf(ControlPartCode part) {
    switch (part) {
    case kControlUpButtonPart:
        return kThemeRightInsideArrowPressed;
    case kControlDownButtonPart:
        return kThemeRightOutsideArrowPressed;
    case kControlPageUpPart:
        return kThemeLeftTrackPressed;
    case kControlPageDownPart:
        return kThemeRightTrackPressed;
    case kControlIndicatorPart:
        return kThemeThumbPressed;
    // Any other part, kControlNoPart among them, leaves the whole track drawn as not pressed.
    default:
        return 0;
    }
}

// A bar may have no action; it then still tracks and changes its value, but tells nobody.
void CallAction(ControlRef bar, ControlPartCode part) {
    if (bar->action) {
        bar->action(bar, part);
    }
}

// The point is taken by value, so the caller's global point stays as it is while this copy is
// converted.
HIPoint Local(ControlRef view, HIPoint global) {
    Carbon::Internal::GlobalToView(view, global);
    return global;
}

// The part held down, for drawing; one bar is tracked at a time.
ControlRef gPressedBar = nullptr;
// SetPressed keeps the two in step: when this is kControlNoPart, gPressedBar is null, so no bar is
// drawn as held.
ControlPartCode gPressedPart = kControlNoPart;

void SetPressed(ControlRef bar, ControlPartCode part) {
    // TrackBar calls this on every pass of its loop, so the bar is marked for redrawing only when
    // the bar or the part really changes.
    if (gPressedBar != bar || gPressedPart != part) {
        gPressedBar = part == kControlNoPart ? nullptr : bar;
        gPressedPart = part;
        HIViewSetNeedsDisplay(bar, true);
    }
}

// Arrows and pages act at once and again while the mouse stays pressed in
// the part; the thumb follows the mouse.
OSStatus TrackBar(ControlRef bar, EventRef event) {
    ControlPartCode part = kControlNoPart;
    GetParam(event, kEventParamControlPart, typeControlPartCode, part);
    HIPoint start{0, 0};
    GetParam(event, kEventParamMouseLocation, typeHIPoint, start);
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    SetPressed(bar, part);
    if (part == kControlIndicatorPart) {
        // The track is captured once, before the drag. The later values are all worked out from
        // this geometry and range, even though the bar's own value changes on the way.
        HIThemeTrackDrawInfo info = TrackOf(bar);
        CGRect thumb = CGRectNull, track = CGRectNull;
        HIThemeGetTrackPartBounds(&info, kControlIndicatorPart, &thumb);
        HIThemeGetTrackPartBounds(&info, kControlNoPart, &track);
        bool horizontal = IsHorizontal(info);
        // Where the thumb's leading edge stands, from the start of its range.
        CGFloat from =
            horizontal ? thumb.origin.x - track.origin.x : thumb.origin.y - track.origin.y;
        // Where the mouse took hold. Only the distance moved from here counts, so the thumb does
        // not jump to put its edge under the mouse. With the edge at 40, a press at 50 and the
        // mouse now at 65, the new edge is 40 + 65 - 50 = 55.
        CGFloat grab = horizontal ? start.x : start.y;
        // Starts as a drag only so that the loop body runs at least once; TrackMouse supplies the
        // real result.
        MouseTrackingResult result = kMouseTrackingMouseDragged;
        while (result != kMouseTrackingMouseUp) {
            result = Carbon::Internal::TrackMouse(kEventDurationForever, global, modifiers);
            HIPoint p = Local(bar, global);
            // Starts at the current value, so if the theme gives no new one the comparison below
            // finds no change.
            SInt32 value = bar->value;
            HIThemeGetTrackLiveValue(&info, from + (horizontal ? p.x : p.y) - grab, &value);
            if (value != bar->value) {
                // The value is set before the action runs, because ScrollerBarAction reads the
                // thumb's position back from the bar.
                SetControl32BitValue(bar, value);
                if (bar->liveTracking) {
                    CallAction(bar, part);
                }
            }
        }
        // Without live tracking the action runs once, after the release, and it does so even when
        // the thumb ended where it began.
        if (!bar->liveTracking) {
            CallAction(bar, part);
        }
    } else if (part != kControlNoPart) {
        // The first step comes before any waiting, so a quick click still scrolls once.
        CallAction(bar, part);
        MouseTrackingResult result = kMouseTrackingTimedOut;
        for (;;) {
            result = Carbon::Internal::TrackMouse(kRepeatDelay, global, modifiers);
            if (result == kMouseTrackingMouseUp) {
                break;
            }
            // The part under the mouse is looked up again on each pass. While a page press
            // repeats, the thumb moves towards the mouse; once it arrives there, the part found is
            // the thumb, no longer the page area, and the repeating stops.
            bool inside = BarPartAt(bar, Local(bar, global)) == part;
            // Leaving the part draws it as released but does not end the tracking; coming back
            // presses it again and lets the repeats go on.
            SetPressed(bar, inside ? part : ControlPartCode{kControlNoPart});
            // Only a timeout repeats the action. Mouse movement also ends the wait, and acting on
            // it would make the bar scroll faster when the mouse is moved.
            if (result == kMouseTrackingTimedOut && inside) {
                CallAction(bar, part);
            }
        }
    }
    SetPressed(bar, kControlNoPart);
    // Reports the part that was pressed at the start, wherever the mouse was released.
    PutParam(event, kEventParamControlPart, typeControlPartCode, part);
    return noErr;
}

// The pressed look goes only to the bar being tracked; any other bar drawn meanwhile gets a press
// state of 0.
void DrawBar(ControlRef bar, CGContextRef context) {
    HIThemeTrackDrawInfo info =
        TrackOf(bar, gPressedBar == bar ? PressStateOf(gPressedPart) : ThemeTrackPressState{0});
    HIThemeDrawTrack(&info, nullptr, context, kHIThemeOrientationNormal);
}

void DrawRelevance(ControlRef bar, CGContextRef context) {
    CGRect bounds = CGRectMake(0, 0, bar->frame.size.width, bar->frame.size.height);
    SInt32 range = bar->maximum - bar->minimum;
    // The share of the range that is filled: a value of 50 in a range of 0 to 200 is 0.25, which
    // fills 20 points of a bar 80 wide. An empty or reversed range fills nothing and avoids a
    // division by zero.
    double share = range > 0 ? static_cast<double>(bar->value - bar->minimum) / range : 0;
    CGContextSetRGBFillColor(context, 0.35, 0.35, 0.35, 1);
    CGContextFillRect(context, CGRectMake(0, 0, bounds.size.width * share, bounds.size.height));
    CGContextSetRGBStrokeColor(context, 0.5, 0.5, 0.5, 1);
    // A line one point wide is centred on its path, so moving the path in by half a point keeps
    // the whole line within the bounds.
    CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
}

void DrawHeader(ControlRef header, CGContextRef context) {
    CGRect bounds = CGRectMake(0, 0, header->frame.size.width, header->frame.size.height);
    CGContextSetRGBFillColor(context, 0.88, 0.88, 0.88, 1);
    CGContextFillRect(context, bounds);
    CGContextSetRGBStrokeColor(context, 0.55, 0.55, 0.55, 1);
    CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
}

// The theme's width for the bar's size.
short BarWidth(ControlRef view) {
    SInt16 size = 0;
    GetControlData(view, kControlNoPart, 'size', sizeof(size), &size, nullptr);
    // The constant is what remains if the theme call below writes no width.
    SInt32 width = size == 1 ? kSmallScrollBarWidth : kScrollBarWidth;
    GetThemeMetric(size == 1 ? kThemeMetricSmallScrollBarWidth : kThemeMetricScrollBarWidth,
                   &width);
    return static_cast<short>(width);
}

OSStatus KindStandardHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                             EventRef event);

// Makes a view whose events go to KindStandardHandler, which tells the kinds apart by view->kind.
// The caller receives the reference and must release it or hand it on. With null bounds the frame
// is left alone, as for a new scroll view.
ControlRef NewKindView(ViewKind kind, const Rect* bounds) {
    ControlRef view = Carbon::CreateView();
    view->kind = kind;
    // The handler is in place before the frame is set, so events caused by the first framing
    // already reach it.
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return KindStandardHandler(view, t, callRef, event);
        });
    if (bounds) {
        HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                                  bounds->bottom - bounds->top);
        HIViewSetFrame(view, &frame);
    }
    return view;
}

// Scroll views.

bool IsBarOf(ControlRef scroller, ControlRef view) {
    // An entry is null when the options did not ask for that bar, so a null view would match it.
    // Callers must pass a real view.
    return view == scroller->scrollBars[0] || view == scroller->scrollBars[1];
}

// The first child that is not one of the bars is the content; further children are neither
// scrolled nor laid out. Gives null while the scroll view holds only its bars.
ControlRef ContentOf(ControlRef scroller) {
    for (ControlRef child : scroller->children) {
        if (!IsBarOf(scroller, child)) {
            return child;
        }
    }
    return nullptr;
}

// What the content says of itself: the size that shows, the size of the whole, the distance of one
// line step, and the point of the whole that stands at the top left of the visible part.
struct ScrollInfo {
    HISize view{0, 0};
    HISize image{0, 0};
    HISize line{20, 20};
    HIPoint origin{0, 0};
};

ScrollInfo AskContent(ControlRef content) {
    ScrollInfo info;
    // These defaults serve content that does not answer the event. View and image are then equal,
    // so there is nothing to scroll and auto-hide removes the bars.
    info.view = content->frame.size;
    info.image = content->frame.size;
    info.origin = content->boundsOrigin;
    ScopedEvent ask(kEventClassScrollable, kEventScrollableGetInfo);
    if (SendEventToEventTarget(ask, content->target) == noErr) {
        GetParam(ask, kEventParamViewSize, typeHISize, info.view);
        GetParam(ask, kEventParamImageSize, typeHISize, info.image);
        GetParam(ask, kEventParamLineSize, typeHISize, info.line);
        GetParam(ask, kEventParamOrigin, typeHIPoint, info.origin);
    }
    return info;
}

// The furthest the content may scroll on one axis: an image of 500 in a view of 200 gives 300. A
// smaller image gives 0 and never a negative number, which the clamping in ScrollContentTo depends
// on.
double MaxOrigin(double image, double view) {
    return std::max(0.0, image - view);
}

// Places the bars (those the options ask for and auto-hide leaves) and the
// content.
void LayOutScroller(ControlRef scroller, bool showVertical, bool showHorizontal) {
    double w = BarWidth(scroller);
    double width = scroller->frame.size.width, height = scroller->frame.size.height;
    bool grow = (scroller->scrollOptions & kHIScrollViewOptionsAllowGrow) != 0;
    if (ControlRef v = scroller->scrollBars[0]) {
        // The bar stops short of the corner when the other bar or the grow box needs it. In a
        // scroll view of 200 by 100 with bars 15 wide and both shown, the vertical bar is 15 by 85
        // at x 185 and the horizontal one 185 by 15 at y 85.
        HIRect frame = CGRectMake(width - w, 0, w, height - (showHorizontal || grow ? w : 0));
        HIViewSetFrame(v, &frame);
        // A hidden bar still gets its frame, so it is in the right place when it is shown again.
        HIViewSetVisible(v, showVertical);
    }
    if (ControlRef h = scroller->scrollBars[1]) {
        HIRect frame = CGRectMake(0, height - w, width - (showVertical || grow ? w : 0), w);
        HIViewSetFrame(h, &frame);
        HIViewSetVisible(h, showHorizontal);
    }
    if (ControlRef content = ContentOf(scroller)) {
        // The content gives up room only for bars that show; the grow box shortens the bars but
        // not the content. The lower limit of 0 keeps a scroll view narrower than its bar from
        // giving a negative size.
        HIRect frame = CGRectMake(0, 0, std::max(0.0, width - (showVertical ? w : 0)),
                                  std::max(0.0, height - (showHorizontal ? w : 0)));
        HIViewSetFrame(content, &frame);
    }
}

// Reads the content's sizes into the bars; with auto-hide, a bar whose
// axis fits is hidden (which gives the content more room).
void UpdateScroller(ControlRef scroller) {
    // Laying the content out again makes it report new sizes, which come
    // back here; the call in progress reads them itself. Without this an
    // auto-hidden bar over text that wraps flips for ever.
    static std::set<ControlRef> updating;
    if (!updating.insert(scroller).second) {
        return;
    }
    // The entry is removed by a destructor so that every way out, including the early return
    // without content, lets later updates in.
    struct Done {
        ControlRef scroller;
        ~Done() { updating.erase(scroller); }
    } done{scroller};
    bool wantVertical = (scroller->scrollOptions & kHIScrollViewOptionsVertScroll) != 0;
    bool wantHorizontal = (scroller->scrollOptions & kHIScrollViewOptionsHorizScroll) != 0;
    ControlRef content = ContentOf(scroller);
    bool showVertical = wantVertical, showHorizontal = wantHorizontal;
    // The first layout shows every bar the options ask for, so the content is measured in the
    // smallest room it can get.
    LayOutScroller(scroller, showVertical, showHorizontal);
    if (!content) {
        return;
    }
    ScrollInfo info = AskContent(content);
    if (scroller->autoHide) {
        // A bar stays only if the image is larger than the view; an exact fit hides it. With a
        // view of 185 by 85 and an image of 185 by 300, the vertical bar stays and the horizontal
        // one goes.
        showVertical = wantVertical && info.image.height > info.view.height;
        showHorizontal = wantHorizontal && info.image.width > info.view.width;
        if (showVertical != wantVertical || showHorizontal != wantHorizontal) {
            LayOutScroller(scroller, showVertical, showHorizontal);
            // The content has more room now, so the first answer is out of date. The choice of
            // bars is not made again from the new sizes, which keeps this to two layouts at most.
            info = AskContent(content);
        }
    }
    auto setBar = [](ControlRef bar, double image, double view, double origin) {
        if (!bar) {
            return;
        }
        // The limits go in before the value, so that the value is set against the range it belongs
        // to.
        SetControl32BitMinimum(bar, 0);
        // Bars hold whole numbers while the content's sizes may be fractions: an image of 300.4 in
        // a view of 100 gives a maximum of 200.
        SetControl32BitMaximum(bar, static_cast<SInt32>(std::lround(MaxOrigin(image, view))));
        SetControlViewSize(bar, static_cast<SInt32>(std::lround(view)));
        SetControl32BitValue(bar, static_cast<SInt32>(std::lround(origin)));
        HIViewSetNeedsDisplay(bar, true);
    };
    setBar(scroller->scrollBars[0], info.image.height, info.view.height, info.origin.y);
    setBar(scroller->scrollBars[1], info.image.width, info.view.width, info.origin.x);
}

// The hook HIScrollViewCreate stores in the view's resized field. A new size changes both the
// layout and the range of the bars, so both are done again.
void ScrollerResized(ControlRef scroller) {
    UpdateScroller(scroller);
}

// Moves the content to the origin, kept inside the image.
void ScrollContentTo(ControlRef scroller, HIPoint origin) {
    ControlRef content = ContentOf(scroller);
    if (!content) {
        return;
    }
    ScrollInfo info = AskContent(content);
    origin.x = std::clamp(origin.x, 0.0, MaxOrigin(info.image.width, info.view.width));
    origin.y = std::clamp(origin.y, 0.0, MaxOrigin(info.image.height, info.view.height));
    // The content is told only when the clamped origin differs from its present one; turning the
    // wheel at the end of the text sends nothing.
    if (origin.x != info.origin.x || origin.y != info.origin.y) {
        ScopedEvent scroll(kEventClassScrollable, kEventScrollableScrollTo);
        PutParam(scroll, kEventParamOrigin, typeHIPoint, origin);
        SendEventToEventTarget(scroll, content->target);
    }
    // Runs even when nothing moved, because it sets the bars back to the origin the content really
    // reports.
    UpdateScroller(scroller);
}

// The action of a scroll view's own bars.
void ScrollerBarAction(ControlRef bar, ControlPartCode part) {
    ControlRef scroller = bar->parent;
    ControlRef content = scroller ? ContentOf(scroller) : nullptr;
    if (!content) {
        return;
    }
    bool vertical = bar == scroller->scrollBars[0];
    ScrollInfo info = AskContent(content);
    double line = vertical ? info.line.height : info.line.width;
    // A page keeps one line of the old view in sight: a view of 200 with lines of 20 moves by 180.
    // In a view of 30 that would be only 10, so the page is never less than a line.
    double page = std::max(line, (vertical ? info.view.height : info.view.width) - line);
    double at = vertical ? info.origin.y : info.origin.x;
    switch (part) {
    case kControlUpButtonPart:
        at -= line;
        break;
    case kControlDownButtonPart:
        at += line;
        break;
    case kControlPageUpPart:
        at -= page;
        break;
    case kControlPageDownPart:
        at += page;
        break;
    case kControlIndicatorPart:
        // The tracking has already put the dragged position in the bar, so it is taken as the new
        // origin and not added to the old one.
        at = GetControl32BitValue(bar);
        break;
    default:
        return;
    }
    // Starting from the present origin keeps the other axis where it is.
    HIPoint origin = info.origin;
    (vertical ? origin.y : origin.x) = at;
    ScrollContentTo(scroller, origin);
}

OSStatus ScrollerWheel(ControlRef scroller, EventRef event) {
    ControlRef content = ContentOf(scroller);
    UInt16 axis = kEventMouseWheelAxisY;
    SInt32 delta = 0;
    // Without content, axis or delta the event is reported as not handled, so others may still
    // take it.
    if (!content || !GetParam(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, axis) ||
        !GetParam(event, kEventParamMouseWheelDelta, typeSInt32, delta)) {
        return eventNotHandledErr;
    }
    ScrollInfo info = AskContent(content);
    HIPoint origin = info.origin;
    if (axis == kEventMouseWheelAxisY) {
        // A positive delta moves towards the start: from an origin of 100, a delta of 3 with lines
        // of 20 leads to 40. Results below 0 are caught in ScrollContentTo.
        origin.y -= delta * info.line.height;
    } else {
        origin.x -= delta * info.line.width;
    }
    ScrollContentTo(scroller, origin);
    return noErr;
}

OSStatus KindStandardHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                             EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (view->kind == ViewKind::kScrollView) {
        // The content sends this when its sizes or origin change; the bars are then read afresh
        // from it.
        if (eventClass == kEventClassScrollable && kind == kEventScrollableInfoChanged) {
            UpdateScroller(view);
            return noErr;
        }
        if (eventClass == kEventClassMouse && kind == kEventMouseWheelMoved) {
            return ScrollerWheel(view, event);
        }
        if (eventClass == kEventClassControl && kind == kEventControlAddedSubControl) {
            ControlRef added = nullptr;
            GetParam(event, kEventParamControlSubControl, typeControlRef, added);
            // The scroll view's own bars arrive here as well when they are added, and must not be
            // treated as content.
            if (added && !IsBarOf(view, added)) {
                // The content lies below the bars.
                HIViewSetZOrder(added, kHIViewZOrderBelow, nullptr);
                UpdateScroller(view);
            }
            return noErr;
        }
    }
    if (eventClass == kEventClassControl) {
        switch (kind) {
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            // Saving and restoring keeps the colours set by the drawing functions from reaching
            // whatever is drawn next in this context.
            CGContextSaveGState(context);
            if (view->kind == ViewKind::kScrollBar) {
                DrawBar(view, context);
            } else if (view->kind == ViewKind::kRelevanceBar) {
                DrawRelevance(view, context);
            } else if (view->kind == ViewKind::kWindowHeader) {
                DrawHeader(view, context);
            }
            CGContextRestoreGState(context);
            return noErr;
        }
        case kEventControlHitTest:
            if (view->kind == ViewKind::kScrollBar) {
                // The point arrives as a QuickDraw Point, whose fields are in the order v, h, so x
                // and y are picked by name below.
                Point where{0, 0};
                GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
                ControlPartCode part = BarPartAt(view, CGPointMake(where.h, where.v));
                PutParam(event, kEventParamControlPart, typeControlPartCode, part);
                return noErr;
            }
            break;
        case kEventControlTrack:
            if (view->kind == ViewKind::kScrollBar) {
                return TrackBar(view, event);
            }
            break;
        case kEventControlGetOptimalBounds:
            if (view->kind == ViewKind::kScrollBar) {
                HIRect bounds = view->frame;
                // Only the thickness is set from the theme; the length stays as the frame has it.
                bool vertical = bounds.size.height >= bounds.size.width;
                (vertical ? bounds.size.width : bounds.size.height) = BarWidth(view);
                PutParam(event, kEventParamControlOptimalBounds, typeHIRect, bounds);
                PutParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16, SInt16{0});
                return noErr;
            }
            break;
        default:
            break;
        }
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

} // namespace

// Makes a bar that draws and tracks through the theme's track. Bounds and outControl are required,
// the action may be null, and the caller receives the reference to the new bar.
OSStatus CreateScrollBarControl(WindowRef, const Rect* bounds, SInt32 value, SInt32 minimum,
                                SInt32 maximum, SInt32 viewSize, Boolean liveTracking,
                                ControlActionUPP action, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef bar = NewKindView(ViewKind::kScrollBar, bounds);
    SetControl32BitMinimum(bar, minimum);
    SetControl32BitMaximum(bar, maximum);
    SetControl32BitValue(bar, value);
    SetControlViewSize(bar, viewSize);
    bar->liveTracking = liveTracking;
    bar->action = action;
    *outControl = bar;
    return noErr;
}

// Replaces the action at once; null turns the calls off. On a bar that belongs to a scroll view
// this takes the place of ScrollerBarAction, and the bar then no longer moves the content.
OSStatus SetControlAction(ControlRef control, ControlActionUPP action) {
    if (!control) {
        return paramErr;
    }
    control->action = action;
    return noErr;
}

OSStatus CreateRelevanceBarControl(WindowRef, const Rect* bounds, SInt32 value, SInt32 minimum,
                                   SInt32 maximum, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef bar = NewKindView(ViewKind::kRelevanceBar, bounds);
    SetControl32BitMinimum(bar, minimum);
    SetControl32BitMaximum(bar, maximum);
    SetControl32BitValue(bar, value);
    *outControl = bar;
    return noErr;
}

OSStatus CreateWindowHeaderControl(WindowRef, const Rect* bounds, Boolean, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    *outControl = NewKindView(ViewKind::kWindowHeader, bounds);
    return noErr;
}

OSStatus HIScrollViewCreate(OptionBits options, HIViewRef* outView) {
    if (!outView) {
        return paramErr;
    }
    ControlRef scroller = NewKindView(ViewKind::kScrollView, nullptr);
    scroller->scrollOptions = options;
    scroller->features |= kHIViewFeatureAllowsSubviews;
    // Rect is ordered top, left, bottom, right, so this is upright, 100 high. It only serves
    // creation: LayOutScroller gives each bar its real frame.
    Rect barBounds{0, 0, 100, kScrollBarWidth};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the vertical bar and 1 the horizontal one; the layout and the bars' action
        // depend on this order.
        bool wanted = (options & (i == 0 ? kHIScrollViewOptionsVertScroll
                                         : kHIScrollViewOptionsHorizScroll)) != 0;
        if (!wanted) {
            continue;
        }
        ControlRef bar = nullptr;
        CreateScrollBarControl(nullptr, &barBounds, 0, 0, 0, 0, true, ScrollerBarAction, &bar);
        // Stored before the bar is added as a subview, so that IsBarOf already knows it when the
        // scroll view hears of its new child and does not take it for the content.
        scroller->scrollBars[i] = bar;
        HIViewAddSubview(scroller, bar);
        Carbon::ReleaseView(bar); // the scroll view holds it
    }
    scroller->resized = ScrollerResized;
    *outView = scroller;
    return noErr;
}

OSStatus HIScrollViewSetScrollBarAutoHide(HIViewRef view, Boolean autoHide) {
    if (!view || view->kind != ViewKind::kScrollView) {
        return paramErr;
    }
    view->autoHide = autoHide;
    // Takes effect straight away: turning auto-hide off brings back the bars that the options ask
    // for.
    UpdateScroller(view);
    return noErr;
}

Boolean HIScrollViewGetScrollBarAutoHide(HIViewRef view) {
    // Null or a view of another kind answers false and is not an error.
    return view && view->kind == ViewKind::kScrollView && view->autoHide;
}
