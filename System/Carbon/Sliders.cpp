// The slider and the little arrows: hit testing, tracking and drawing. The
// slider's geometry is the theme's track (its thumb placed, hit and moved by
// the theme's calls); the little arrows are two stacked buttons.
#include <Carbon/HITheme.h>
#include <Carbon/Sliders.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"

#include <algorithm>
#include <cmath>
#include <memory>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ViewKind;

namespace {

// How long a held arrow waits before it steps again.
constexpr EventTimeout kRepeatDelay = 0.1;

// Kept in the view's kindState, and only CreateLittleArrowsControl sets it up. Step, TrackArrows
// and DrawArrows cast to it without a check, so they must not be called for a slider.
struct ArrowsState : Carbon::Internal::KindState {
    SInt32 increment = 1;
    ControlPartCode pressed = kControlNoPart;
};

HIThemeTrackDrawInfo SliderTrack(ControlRef view) {
    HIThemeTrackDrawInfo info{};
    info.kind = kThemeMediumSlider;
    info.bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    info.min = view->minimum;
    info.max = view->maximum;
    info.value = view->value;
    info.attributes = kThemeTrackShowThumb;
    // The frame's shape gives the direction; a square slider is horizontal.
    if (view->frame.size.width >= view->frame.size.height) {
        info.attributes |= kThemeTrackHorizontal;
    }
    info.enableState = !IsControlEnabled(view)  ? kThemeTrackDisabled
                       : !IsControlActive(view) ? kThemeTrackInactive
                                                : kThemeTrackActive;
    info.trackInfo.slider.thumbDir = kControlSliderDoesNotPoint;
    return info;
}

HIPoint Local(ControlRef view, HIPoint global) {
    Carbon::Internal::GlobalToView(view, global);
    return global;
}

void CallAction(ControlRef view, ControlPartCode part) {
    if (view->action) {
        view->action(view, part);
    }
}

// Moves the thumb so that its middle is under the point (along the axis).
void MoveThumbTo(ControlRef view, HIPoint p) {
    HIThemeTrackDrawInfo info = SliderTrack(view);
    CGRect thumb = CGRectNull;
    // Without bounds for the thumb there is no middle to aim for, so the value stays as it is.
    if (HIThemeGetTrackPartBounds(&info, kControlIndicatorPart, &thumb) != noErr) {
        return;
    }
    bool horizontal = info.attributes & kThemeTrackHorizontal;
    // The theme's call wants the thumb's leading edge, not its middle. With a thumb 16 wide and
    // the mouse at 50, the edge goes to 42.
    CGFloat half = (horizontal ? thumb.size.width : thumb.size.height) / 2;
    SInt32 value = view->value;
    HIThemeGetTrackLiveValue(&info, (horizontal ? p.x : p.y) - half, &value);
    // TrackSlider calls this for every mouse event, and many of them land on the same value; only
    // a real change redraws the slider and runs the action.
    if (value != view->value) {
        SetControl32BitValue(view, value);
        HIViewSetNeedsDisplay(view, true);
        if (view->liveTracking) {
            CallAction(view, kControlIndicatorPart);
        }
    }
}

OSStatus TrackSlider(ControlRef view, EventRef event) {
    HIPoint start{0, 0};
    GetParam(event, kEventParamMouseLocation, typeHIPoint, start);
    // Taken before the first move, so that a plain click which moves the thumb also counts as a
    // change at the end.
    SInt32 before = view->value;
    // The thumb goes to the mouse at once, wherever on the track the press was.
    MoveThumbTo(view, start);
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    MouseTrackingResult result = kMouseTrackingMouseDragged;
    while (result != kMouseTrackingMouseUp) {
        result = Carbon::Internal::TrackMouse(kEventDurationForever, global, modifiers);
        // This also runs for the release itself, so the slider ends at the point where the mouse
        // was let go.
        MoveThumbTo(view, Local(view, global));
    }
    // With live tracking MoveThumbTo has already run the action for each change. Otherwise it runs
    // once here, and not at all if the thumb came back to its old value.
    if (!view->liveTracking && view->value != before) {
        CallAction(view, kControlIndicatorPart);
    }
    // The release sends the command wherever the mouse is.
    PutParam(event, kEventParamControlPart, typeControlPartCode,
             ControlPartCode{kControlIndicatorPart});
    return noErr;
}

// Points on the right and bottom edges are outside. With a height of 23 the halves meet at 11.5,
// so y 11 is the up arrow, y 12 the down arrow and y 23 neither.
ControlPartCode ArrowAt(ControlRef view, HIPoint p) {
    if (p.x < 0 || p.y < 0 || p.x >= view->frame.size.width || p.y >= view->frame.size.height) {
        return kControlNoPart;
    }
    return p.y < view->frame.size.height / 2 ? kControlUpButtonPart : kControlDownButtonPart;
}

void Step(ControlRef view, ControlPartCode part) {
    auto* state = static_cast<ArrowsState*>(view->kindState.get());
    // The sum is made in 64 bits, so a step up from the largest SInt32 does not overflow before it
    // is clamped.
    SInt64 value = static_cast<SInt64>(view->value) +
                   (part == kControlUpButtonPart ? state->increment : -state->increment);
    // A value of 9 with an increment of 5 and a maximum of 10 gives 14 and is held at 10. The
    // inner max keeps the upper limit from falling below the lower one, which std::clamp does not
    // allow.
    SetControl32BitValue(view, static_cast<SInt32>(std::clamp<SInt64>(
                                   value, view->minimum, std::max(view->minimum, view->maximum))));
    // The action runs on every step, also when the value was already at its limit and did not
    // change.
    CallAction(view, part);
}

OSStatus TrackArrows(ControlRef view, EventRef event) {
    auto* state = static_cast<ArrowsState*>(view->kindState.get());
    ControlPartCode part = kControlNoPart;
    GetParam(event, kEventParamControlPart, typeControlPartCode, part);
    state->pressed = part;
    HIViewSetNeedsDisplay(view, true);
    // The first step is made before the wait, so a short click counts.
    Step(view, part);
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    ControlPartCode under = part;
    for (;;) {
        MouseTrackingResult result = Carbon::Internal::TrackMouse(kRepeatDelay, global, modifiers);
        // Looked up before the release is tested, so that the part reported at the end belongs to
        // the place of the release and not to the last event before it.
        under = ArrowAt(view, Local(view, global));
        if (result == kMouseTrackingMouseUp) {
            break;
        }
        // Only a timeout over the arrow first pressed steps again. Mouse movement does not, and
        // away from the arrow the stepping pauses until the mouse returns.
        if (result == kMouseTrackingTimedOut && under == part) {
            Step(view, part);
        }
    }
    state->pressed = kControlNoPart;
    HIViewSetNeedsDisplay(view, true);
    // Letting go outside the arrow reports no part, although the steps already made remain.
    ControlPartCode released = under == part ? part : ControlPartCode{kControlNoPart};
    PutParam(event, kEventParamControlPart, typeControlPartCode, released);
    return noErr;
}

// Fills with the context's current fill colour, so the caller must set it first.
void FillTriangle(CGContextRef context, CGPoint a, CGPoint b, CGPoint c) {
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, a.x, a.y);
    CGContextAddLineToPoint(context, b.x, b.y);
    CGContextAddLineToPoint(context, c.x, c.y);
    CGContextClosePath(context);
    CGContextFillPath(context);
}

void DrawArrows(ControlRef view, CGContextRef context) {
    auto* state = static_cast<ArrowsState*>(view->kindState.get());
    // Both conditions dim only the triangles below; the boxes keep their look.
    bool enabled = IsControlEnabled(view) && IsControlActive(view);
    CGFloat w = view->frame.size.width, h = view->frame.size.height, half = h / 2;
    for (int i = 0; i < 2; ++i) {
        CGRect box = CGRectMake(0, i == 0 ? 0 : half, w, half);
        bool pressed = state->pressed == (i == 0 ? kControlUpButtonPart : kControlDownButtonPart);
        CGFloat fill = pressed ? 0.75 : 0.95;
        CGContextSetRGBFillColor(context, fill, fill, fill, 1);
        CGContextFillRect(context, box);
        CGContextSetRGBStrokeColor(context, 0.55, 0.55, 0.55, 1);
        CGContextSetLineWidth(context, 1);
        CGContextStrokeRect(context, CGRectInset(box, 0.5, 0.5));
        CGFloat g = enabled ? 0.25 : 0.65;
        CGContextSetRGBFillColor(context, g, g, g, 1);
        // The triangle reaches a quarter of the box's smaller side from its centre. In a view of
        // 13 by 24 each half is 12 high, so s is 3 and the upper triangle has its tip at (6.5, 3)
        // and its base at y 9.
        CGFloat cx = w / 2, cy = box.origin.y + half / 2, s = std::min(w, half) / 4;
        if (i == 0) {
            FillTriangle(context, CGPointMake(cx, cy - s), CGPointMake(cx - s, cy + s),
                         CGPointMake(cx + s, cy + s));
        } else {
            FillTriangle(context, CGPointMake(cx, cy + s), CGPointMake(cx - s, cy - s),
                         CGPointMake(cx + s, cy - s));
        }
    }
}

// Gives the fallback if the theme reports an error, whatever the call may have left in the value.
SInt32 MetricOr(ThemeMetric metric, SInt32 fallback) {
    SInt32 value = fallback;
    return GetThemeMetric(metric, &value) == noErr ? value : fallback;
}

OSStatus KindHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                     EventRef event) {
    // Only control events are answered here; everything else goes to the standard view handler.
    if (GetEventClass(event) != kEventClassControl) {
        return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
    }
    // This handler serves two kinds, and any view that is not a slider is taken to be little
    // arrows.
    bool slider = view->kind == ViewKind::kSlider;
    switch (GetEventKind(event)) {
    case kEventControlDraw: {
        CGContextRef context = nullptr;
        if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
            return eventNotHandledErr;
        }
        // Keeps the colours and line width set while drawing from outlasting this event.
        CGContextSaveGState(context);
        if (slider) {
            HIThemeTrackDrawInfo info = SliderTrack(view);
            HIThemeDrawTrack(&info, nullptr, context, kHIThemeOrientationNormal);
        } else {
            DrawArrows(view, context);
        }
        CGContextRestoreGState(context);
        return noErr;
    }
    case kEventControlHitTest: {
        Point where{0, 0};
        GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
        HIPoint p = CGPointMake(where.h, where.v);
        ControlPartCode part = kControlNoPart;
        if (slider) {
            HIThemeTrackDrawInfo info = SliderTrack(view);
            bool inside = p.x >= 0 && p.y >= 0 && p.x < view->frame.size.width &&
                          p.y < view->frame.size.height;
            // A slider whose range is empty has nothing to choose, so it reports no part and a
            // press on it does not start tracking.
            if (inside && view->maximum > view->minimum) {
                part = kControlIndicatorPart;
                HIThemeHitTestTrack(&info, &p, &part);
                // A point inside the frame but beside the track still counts as the thumb, so the
                // whole frame can be pressed and TrackSlider moves the thumb there.
                if (part == kControlNoPart) {
                    part = kControlIndicatorPart;
                }
            }
        } else {
            part = ArrowAt(view, p);
        }
        PutParam(event, kEventParamControlPart, typeControlPartCode, part);
        return noErr;
    }
    case kEventControlTrack:
        return slider ? TrackSlider(view, event) : TrackArrows(view, event);
    case kEventControlGetOptimalBounds: {
        HIRect bounds = view->frame;
        if (slider) {
            // Only the height comes from the theme; the width of the frame is kept.
            bounds.size.height = MetricOr(kThemeMetricHSliderHeight, 15);
        } else {
            bounds.size = CGSizeMake(MetricOr(kThemeMetricLittleArrowsWidth, 13),
                                     MetricOr(kThemeMetricLittleArrowsHeight, 23));
        }
        PutParam(event, kEventParamControlOptimalBounds, typeHIRect, bounds);
        PutParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16, SInt16{0});
        return noErr;
    }
    case kEventControlGetSizeConstraints:
        if (slider) {
            // A slider stretches along its track, down to room for its thumb.
            CGFloat height = MetricOr(kThemeMetricHSliderHeight, 15);
            // A height of 15 gives a minimum of 30 by 15. The height is the same in both sizes, so
            // layout can change the width alone.
            PutParam(event, kEventParamMinimumSize, typeHISize, CGSizeMake(2 * height, height));
            PutParam(event, kEventParamMaximumSize, typeHISize, CGSizeMake(32767, height));
            return noErr;
        }
        break;
    default:
        break;
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

// The bounds are a reference, so callers check their pointer for null before they come here.
ControlRef NewKindView(ViewKind kind, const Rect& bounds) {
    ControlRef view = Carbon::CreateView();
    view->kind = kind;
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return KindHandler(view, t, callRef, event);
        });
    HIRect frame =
        CGRectMake(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    HIViewSetFrame(view, &frame);
    return view;
}

} // namespace

// The orientation argument is not read: SliderTrack takes the direction from the shape of the
// bounds. The live tracking procedure becomes the view's action, which also runs once after the
// drag when liveTracking is false.
OSStatus CreateSliderControl(WindowRef, const Rect* bounds, SInt32 value, SInt32 minimum,
                             SInt32 maximum, ControlSliderOrientation, UInt16, Boolean liveTracking,
                             ControlActionUPP liveTrackingProc, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewKindView(ViewKind::kSlider, *bounds);
    // The limits are set before the value, so that the value meets its own range and not that of a
    // new view.
    SetControl32BitMinimum(view, minimum);
    SetControl32BitMaximum(view, maximum);
    SetControl32BitValue(view, value);
    view->liveTracking = liveTracking;
    view->action = liveTrackingProc;
    *outControl = view;
    return noErr;
}

OSStatus CreateLittleArrowsControl(WindowRef, const Rect* bounds, SInt32 value, SInt32 minimum,
                                   SInt32 maximum, SInt32 increment, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewKindView(ViewKind::kLittleArrows, *bounds);
    auto state = std::make_unique<ArrowsState>();
    state->increment = increment;
    // The view owns the state from here on. It has to be attached before the view is drawn or
    // tracked, since both read it through an unchecked cast.
    view->kindState = std::move(state);
    SetControl32BitMinimum(view, minimum);
    SetControl32BitMaximum(view, maximum);
    SetControl32BitValue(view, value);
    *outControl = view;
    return noErr;
}
