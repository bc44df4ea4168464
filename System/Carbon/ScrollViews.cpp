// The scrolling kinds: the scroll bar (arrows, pages, a thumb with live
// tracking), the scroll view that moves its content through the
// scrollable protocol, and two simple drawn kinds: the relevance bar and
// the window header. They draw plainly through Quartz.
#include <Carbon/HIScrollView.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"

#include <algorithm>
#include <cmath>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;
using Carbon::Internal::ViewKind;

namespace {

// How long an arrow or page press waits before it repeats.
constexpr EventTimeout kRepeatDelay = 0.05;

// A scroll bar's parts along its axis, in its own coordinates.
struct BarLayout {
    bool vertical = true;
    double length = 0;
    double thickness = 0;
    double arrow = 0;
    bool hasThumb = false;
    double thumbStart = 0;
    double thumbLength = 0;
};

BarLayout LayOutBar(ControlRef bar) {
    BarLayout l;
    double w = bar->frame.size.width, h = bar->frame.size.height;
    l.vertical = h >= w;
    l.length = l.vertical ? h : w;
    l.thickness = l.vertical ? w : h;
    l.arrow = std::min(l.thickness, l.length / 2);
    double track = l.length - 2 * l.arrow;
    SInt32 range = bar->maximum - bar->minimum;
    if (range <= 0 || track <= 0) {
        return l;
    }
    l.hasThumb = true;
    double share = bar->viewSize > 0
                       ? track * bar->viewSize / (static_cast<double>(range) + bar->viewSize)
                       : 0;
    l.thumbLength = std::min(track, std::max(l.thickness, share));
    l.thumbStart = l.arrow + (track - l.thumbLength) * (bar->value - bar->minimum) /
                                 static_cast<double>(range);
    return l;
}

// A span along the bar's axis as a rectangle.
CGRect Span(const BarLayout& l, double start, double length) {
    return l.vertical ? CGRectMake(0, start, l.thickness, length)
                      : CGRectMake(start, 0, length, l.thickness);
}

ControlPartCode BarPartAt(ControlRef bar, HIPoint p) {
    BarLayout l = LayOutBar(bar);
    if (p.x < 0 || p.y < 0 || p.x >= bar->frame.size.width || p.y >= bar->frame.size.height) {
        return kControlNoPart;
    }
    double a = l.vertical ? p.y : p.x;
    if (a < l.arrow) {
        return kControlUpButtonPart;
    }
    if (a >= l.length - l.arrow) {
        return kControlDownButtonPart;
    }
    if (!l.hasThumb) {
        return kControlNoPart;
    }
    if (a < l.thumbStart) {
        return kControlPageUpPart;
    }
    if (a < l.thumbStart + l.thumbLength) {
        return kControlIndicatorPart;
    }
    return kControlPageDownPart;
}

void CallAction(ControlRef bar, ControlPartCode part) {
    if (bar->action) {
        bar->action(bar, part);
    }
}

HIPoint Local(ControlRef view, HIPoint global) {
    Carbon::Internal::GlobalToView(view, global);
    return global;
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
    if (part == kControlIndicatorPart) {
        BarLayout l = LayOutBar(bar);
        double from = l.vertical ? start.y : start.x;
        SInt32 startValue = bar->value;
        double travel = l.length - 2 * l.arrow - l.thumbLength;
        MouseTrackingResult result = kMouseTrackingMouseDragged;
        while (result != kMouseTrackingMouseUp) {
            result = Carbon::Internal::TrackMouse(kEventDurationForever, global, modifiers);
            HIPoint p = Local(bar, global);
            double moved = (l.vertical ? p.y : p.x) - from;
            SInt32 range = bar->maximum - bar->minimum;
            double value = travel > 0 ? startValue + moved * range / travel : startValue;
            auto clamped = static_cast<SInt32>(std::lround(std::clamp(
                value, static_cast<double>(bar->minimum), static_cast<double>(bar->maximum))));
            if (clamped != bar->value) {
                SetControl32BitValue(bar, clamped);
                if (bar->liveTracking) {
                    CallAction(bar, part);
                }
            }
        }
        if (!bar->liveTracking) {
            CallAction(bar, part);
        }
    } else if (part != kControlNoPart) {
        CallAction(bar, part);
        MouseTrackingResult result = kMouseTrackingTimedOut;
        for (;;) {
            result = Carbon::Internal::TrackMouse(kRepeatDelay, global, modifiers);
            if (result == kMouseTrackingMouseUp) {
                break;
            }
            if (result == kMouseTrackingTimedOut && BarPartAt(bar, Local(bar, global)) == part) {
                CallAction(bar, part);
            }
        }
    }
    PutParam(event, kEventParamControlPart, typeControlPartCode, part);
    return noErr;
}

void FillTriangle(CGContextRef context, CGPoint a, CGPoint b, CGPoint c) {
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, a.x, a.y);
    CGContextAddLineToPoint(context, b.x, b.y);
    CGContextAddLineToPoint(context, c.x, c.y);
    CGContextClosePath(context);
    CGContextFillPath(context);
}

void DrawBar(ControlRef bar, CGContextRef context) {
    BarLayout l = LayOutBar(bar);
    bool enabled = IsControlEnabled(bar) && IsControlActive(bar);
    CGRect whole = Span(l, 0, l.length);
    CGContextSetRGBFillColor(context, 0.92, 0.92, 0.92, 1);
    CGContextFillRect(context, whole);
    CGContextSetRGBStrokeColor(context, 0.6, 0.6, 0.6, 1);
    CGContextSetLineWidth(context, 1);
    CGContextStrokeRect(context, CGRectInset(whole, 0.5, 0.5));
    double t = l.thickness, a = l.arrow;
    for (int end = 0; end < 2; ++end) {
        double at = end == 0 ? 0 : l.length - a;
        CGRect box = Span(l, at, a);
        CGContextStrokeRect(context, CGRectInset(box, 0.5, 0.5));
        double g = enabled ? 0.25 : 0.65;
        CGContextSetRGBFillColor(context, g, g, g, 1);
        double mid = at + a / 2, half = t / 4;
        double tip = end == 0 ? mid - half : mid + half;
        double back = end == 0 ? mid + half : mid - half;
        if (l.vertical) {
            FillTriangle(context, CGPointMake(t / 2, tip), CGPointMake(t / 2 - half, back),
                         CGPointMake(t / 2 + half, back));
        } else {
            FillTriangle(context, CGPointMake(tip, t / 2), CGPointMake(back, t / 2 - half),
                         CGPointMake(back, t / 2 + half));
        }
    }
    if (l.hasThumb && enabled) {
        CGRect thumb = CGRectInset(Span(l, l.thumbStart, l.thumbLength), 2, 2);
        CGContextSetRGBFillColor(context, 0.55, 0.62, 0.75, 1);
        CGContextFillRect(context, thumb);
    }
}

void DrawRelevance(ControlRef bar, CGContextRef context) {
    CGRect bounds = CGRectMake(0, 0, bar->frame.size.width, bar->frame.size.height);
    SInt32 range = bar->maximum - bar->minimum;
    double share = range > 0 ? static_cast<double>(bar->value - bar->minimum) / range : 0;
    CGContextSetRGBFillColor(context, 0.35, 0.35, 0.35, 1);
    CGContextFillRect(context, CGRectMake(0, 0, bounds.size.width * share, bounds.size.height));
    CGContextSetRGBStrokeColor(context, 0.5, 0.5, 0.5, 1);
    CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
}

void DrawHeader(ControlRef header, CGContextRef context) {
    CGRect bounds = CGRectMake(0, 0, header->frame.size.width, header->frame.size.height);
    CGContextSetRGBFillColor(context, 0.88, 0.88, 0.88, 1);
    CGContextFillRect(context, bounds);
    CGContextSetRGBStrokeColor(context, 0.55, 0.55, 0.55, 1);
    CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
}

short BarWidth(ControlRef view) {
    SInt16 size = 0;
    GetControlData(view, kControlNoPart, 'size', sizeof(size), &size, nullptr);
    return size == 1 ? kSmallScrollBarWidth : kScrollBarWidth;
}

OSStatus KindStandardHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                             EventRef event);

ControlRef NewKindView(ViewKind kind, const Rect* bounds) {
    ControlRef view = Carbon::CreateView();
    view->kind = kind;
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
    return view == scroller->scrollBars[0] || view == scroller->scrollBars[1];
}

ControlRef ContentOf(ControlRef scroller) {
    for (ControlRef child : scroller->children) {
        if (!IsBarOf(scroller, child)) {
            return child;
        }
    }
    return nullptr;
}

struct ScrollInfo {
    HISize view{0, 0};
    HISize image{0, 0};
    HISize line{20, 20};
    HIPoint origin{0, 0};
};

ScrollInfo AskContent(ControlRef content) {
    ScrollInfo info;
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
        HIRect frame = CGRectMake(width - w, 0, w, height - (showHorizontal || grow ? w : 0));
        HIViewSetFrame(v, &frame);
        HIViewSetVisible(v, showVertical);
    }
    if (ControlRef h = scroller->scrollBars[1]) {
        HIRect frame = CGRectMake(0, height - w, width - (showVertical || grow ? w : 0), w);
        HIViewSetFrame(h, &frame);
        HIViewSetVisible(h, showHorizontal);
    }
    if (ControlRef content = ContentOf(scroller)) {
        HIRect frame = CGRectMake(0, 0, std::max(0.0, width - (showVertical ? w : 0)),
                                  std::max(0.0, height - (showHorizontal ? w : 0)));
        HIViewSetFrame(content, &frame);
    }
}

// Reads the content's sizes into the bars; with auto-hide, a bar whose
// axis fits is hidden (which gives the content more room).
void UpdateScroller(ControlRef scroller) {
    bool wantVertical = (scroller->scrollOptions & kHIScrollViewOptionsVertScroll) != 0;
    bool wantHorizontal = (scroller->scrollOptions & kHIScrollViewOptionsHorizScroll) != 0;
    ControlRef content = ContentOf(scroller);
    bool showVertical = wantVertical, showHorizontal = wantHorizontal;
    LayOutScroller(scroller, showVertical, showHorizontal);
    if (!content) {
        return;
    }
    ScrollInfo info = AskContent(content);
    if (scroller->autoHide) {
        showVertical = wantVertical && info.image.height > info.view.height;
        showHorizontal = wantHorizontal && info.image.width > info.view.width;
        if (showVertical != wantVertical || showHorizontal != wantHorizontal) {
            LayOutScroller(scroller, showVertical, showHorizontal);
            info = AskContent(content);
        }
    }
    auto setBar = [](ControlRef bar, double image, double view, double origin) {
        if (!bar) {
            return;
        }
        SetControl32BitMinimum(bar, 0);
        SetControl32BitMaximum(bar, static_cast<SInt32>(std::lround(MaxOrigin(image, view))));
        SetControlViewSize(bar, static_cast<SInt32>(std::lround(view)));
        SetControl32BitValue(bar, static_cast<SInt32>(std::lround(origin)));
        HIViewSetNeedsDisplay(bar, true);
    };
    setBar(scroller->scrollBars[0], info.image.height, info.view.height, info.origin.y);
    setBar(scroller->scrollBars[1], info.image.width, info.view.width, info.origin.x);
}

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
    if (origin.x != info.origin.x || origin.y != info.origin.y) {
        ScopedEvent scroll(kEventClassScrollable, kEventScrollableScrollTo);
        PutParam(scroll, kEventParamOrigin, typeHIPoint, origin);
        SendEventToEventTarget(scroll, content->target);
    }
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
        at = GetControl32BitValue(bar);
        break;
    default:
        return;
    }
    HIPoint origin = info.origin;
    (vertical ? origin.y : origin.x) = at;
    ScrollContentTo(scroller, origin);
}

OSStatus ScrollerWheel(ControlRef scroller, EventRef event) {
    ControlRef content = ContentOf(scroller);
    UInt16 axis = kEventMouseWheelAxisY;
    SInt32 delta = 0;
    if (!content || !GetParam(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, axis) ||
        !GetParam(event, kEventParamMouseWheelDelta, typeSInt32, delta)) {
        return eventNotHandledErr;
    }
    ScrollInfo info = AskContent(content);
    HIPoint origin = info.origin;
    if (axis == kEventMouseWheelAxisY) {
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
    Rect barBounds{0, 0, 100, kScrollBarWidth};
    for (int i = 0; i < 2; ++i) {
        bool wanted = (options & (i == 0 ? kHIScrollViewOptionsVertScroll
                                         : kHIScrollViewOptionsHorizScroll)) != 0;
        if (!wanted) {
            continue;
        }
        ControlRef bar = nullptr;
        CreateScrollBarControl(nullptr, &barBounds, 0, 0, 0, 0, true, ScrollerBarAction, &bar);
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
    UpdateScroller(view);
    return noErr;
}

Boolean HIScrollViewGetScrollBarAutoHide(HIViewRef view) {
    return view && view->kind == ViewKind::kScrollView && view->autoHide;
}
