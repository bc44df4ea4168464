// The tabs kind: a row of tabs centred across the top of a pane. A click
// on a tab chooses it (the value) when the mouse goes up over it, and the
// view's command goes out.
#include <Carbon/TabsControl.h>

#include "ButtonKinds.h"
#include "StringInternal.h"

#include <algorithm>
#include <cmath>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::StateOf;
using Carbon::Internal::ViewKind;

namespace {

// Lays out, draws and tracks a row of tabs over a pane. Hit testing, drawing and the best size all
// take their rectangles from TabRects, which works them out afresh from the titles, icons and
// maximum, so they agree without a cache to keep up to date. A tab's part code is its index plus
// one, and the view's value holds the part code of the chosen tab, with 0 for none. A hit test
// finds the part, tracking makes it the value, and drawing reads the value back.
CGFloat CapsWidth(ControlRef view) {
    SInt32 caps = 0;
    GetThemeMetric(StateOf(view).tabSize == kControlTabSizeSmall ? kThemeMetricSmallTabCapsWidth
                                                                 : kThemeMetricLargeTabCapsWidth,
                   &caps);
    return static_cast<CGFloat>(caps);
}

Carbon::Internal::KindSize StripSize(ControlRef view) {
    return Carbon::Internal::SizeOf(ViewKind::kTabs, static_cast<SInt16>(StateOf(view).tabSize));
}

// The tabs' rectangles, left to right, centred in the view.
std::vector<CGRect> TabRects(ControlRef view) {
    const auto& state = StateOf(view);
    Carbon::Internal::KindSize strip = StripSize(view);
    std::vector<CGRect> rects;
    // The maximum sets the number of tabs, and a negative one counts as none. The lists may be
    // shorter, so each index is checked, and a tab beyond their end has no title or icon.
    auto count = static_cast<std::size_t>(std::max<SInt32>(view->maximum, 0));
    CGFloat total = 0;
    std::vector<CGFloat> widths;
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = i < state.items.size() ? state.items[i] : std::string();
        bool icon = i < state.contents.size() && Carbon::Internal::IconOf(state.contents[i]);
        // With caps of 10, a title 40 wide and an icon, the tab is 20 + 40 + 20 = 80 wide.
        CGFloat w =
            2 * CapsWidth(view) + Carbon::Internal::TextWidth(title, strip.font) + (icon ? 20 : 0);
        widths.push_back(w);
        total += w;
    }
    // Rounding down keeps the row on whole points. Tabs of 180 in a view of 300 start at 60; in a
    // view of 100 they start at -40 and run over both sides.
    CGFloat x = std::floor((view->frame.size.width - total) / 2);
    for (CGFloat w : widths) {
        rects.push_back(CGRectMake(x, 0, w, strip.height));
        x += w;
    }
    return rects;
}

ControlPartCode TabAt(ControlRef view, HIPoint p) {
    std::vector<CGRect> rects = TabRects(view);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // A rectangle does not contain its right edge, so a point on the border of two tabs
        // belongs to the right one.
        if (CGRectContainsPoint(rects[i], p)) {
            return static_cast<ControlPartCode>(i + 1);
        }
    }
    return kControlNoPart;
}

void Draw(ControlRef view, CGContextRef context) {
    using namespace Carbon::Internal;
    const ButtonState& state = StateOf(view);
    KindSize strip = StripSize(view);
    // The pane begins halfway down the tabs, so they straddle its top edge: a strip 21 high puts
    // it at 10.
    CGFloat top = std::floor(strip.height / 2);
    CGRect pane = CGRectMake(0, top, view->frame.size.width, view->frame.size.height - top);
    ThemeDrawState drawState = DrawState(view);
    bool unavailable =
        drawState == kThemeStateUnavailable || drawState == kThemeStateUnavailableInactive;
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0, 0, 0, 0.035);
    CGContextFillRect(context, pane);
    CGFloat rim = unavailable ? 0.82 : 0.62;
    CGContextSetRGBStrokeColor(context, rim, rim, rim, 1);
    CGContextSetLineWidth(context, 1);
    // The half-point inset puts the one-point line's centre mid-point, so it fills whole points
    // instead of blurring over two.
    CGContextStrokeRect(context, CGRectInset(pane, 0.5, 0.5));
    CGContextRestoreGState(context);
    std::vector<CGRect> rects = TabRects(view);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        auto part = static_cast<ControlPartCode>(i + 1);
        bool chosen = view->value == part;
        ThemeDrawState tabState = state.pressed == part ? kThemeStatePressed : drawState;
        // The blue look is for the active state only; in the others the chosen tab is a bevel with
        // its chosen flag set. A press on the chosen tab keeps the blue and shows only in its icon
        // and title.
        if (chosen && drawState == kThemeStateActive) {
            CGContextSaveGState(context);
            CGContextSetRGBFillColor(context, 0.55, 0.70, 0.95, 1);
            CGContextFillRect(context, CGRectInset(rects[i], 0.5, 0.5));
            CGContextSetRGBStrokeColor(context, 0.25, 0.40, 0.75, 1);
            CGContextSetLineWidth(context, 1);
            CGContextStrokeRect(context, CGRectInset(rects[i], 0.5, 0.5));
            CGContextRestoreGState(context);
        } else {
            DrawBevel(context, rects[i], 0, tabState, chosen);
        }
        // The strip's baseline is an offset from its bottom, so adding the height measures it from
        // the top.
        CGFloat baseline = strip.height + strip.baseline;
        std::string title = i < state.items.size() ? state.items[i] : std::string();
        // An icon takes 20 points at the tab's left, centred on its height.
        IconRef icon = i < state.contents.size() ? IconOf(state.contents[i]) : nullptr;
        CGFloat iconRoom = icon ? 20 : 0;
        if (icon) {
            // The icon is at most 16 and leaves 2 points above and below in a low strip: a height
            // of 18 gives 14.
            CGFloat side = std::min<CGFloat>(16, strip.height - 4);
            DrawIcon(context, icon,
                     CGRectMake(rects[i].origin.x + CapsWidth(view),
                                std::floor((strip.height - side) / 2), side, side),
                     tabState);
        }
        // The title's box keeps half a cap free at each end. For a tab 80 wide with caps of 10 and
        // an icon, it starts at 25 and is 50 wide, ending 5 short of the edge.
        DrawTitle(context, title, rects[i].origin.x + CapsWidth(view) / 2 + iconRoom,
                  rects[i].size.width - CapsWidth(view) - iconRoom, baseline, strip.font, tabState,
                  kHIThemeTextHorizontalFlushCenter);
    }
    // A value of 0 or one past the last tab has no rectangle to index. The ring comes after the
    // loop so that no neighbouring tab is painted over it.
    if (view->value >= 1 && static_cast<std::size_t>(view->value) <= rects.size()) {
        DrawFocusRing(view, context, rects[static_cast<std::size_t>(view->value - 1)]);
    }
}

} // namespace

namespace Carbon::Internal {

OSStatus TabsHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                     EventRef event) {
    if (GetEventClass(event) == kEventClassControl) {
        switch (GetEventKind(event)) {
        case kEventControlHitTest: {
            Point where{0, 0};
            GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
            // A miss is answered too, as kControlNoPart, so BaseHandler is not asked about points
            // in the pane.
            PutParam(event, kEventParamControlPart, typeControlPartCode,
                     TabAt(view, CGPointMake(where.h, where.v)));
            return noErr;
        }
        case kEventControlTrack: {
            ControlPartCode part = kControlNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, part);
            ControlPartCode released = kControlNoPart;
            // The value changes only if TrackPress reports success; otherwise the part answered
            // stays kControlNoPart and the chosen tab is kept.
            if (part != kControlNoPart && TrackPress(view, part)) {
                released = part;
                SetControl32BitValue(view, part);
            }
            PutParam(event, kEventParamControlPart, typeControlPartCode, released);
            return noErr;
        }
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            Draw(view, context);
            return noErr;
        }
        case kEventControlGetOptimalBounds: {
            // The best width is never below the present one, and the height is left alone: tabs of
            // 400 in a view of 300 ask for 400, and tabs of 180 ask for 300.
            CGFloat width = 0;
            for (const CGRect& r : TabRects(view)) {
                width += r.size.width;
            }
            AnswerOptimalBounds(
                event, view,
                CGSizeMake(std::max(width, view->frame.size.width), view->frame.size.height), 0);
            return noErr;
        }
        default:
            break;
        }
    }
    return BaseHandler(view, target, callRef, event);
}

} // namespace Carbon::Internal

OSStatus CreateTabsControl(WindowRef, const Rect* bounds, ControlTabSize size, ControlTabDirection,
                           UInt16 numTabs, const ControlTabEntry* tabArray,
                           ControlRef* outControl) {
    // A null array is accepted when there are no tabs to read from it.
    if (!bounds || !outControl || (numTabs > 0 && !tabArray)) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kTabs, bounds);
    view->features |= kHIViewFeatureAllowsSubviews | kControlSupportsFocus;
    auto& state = StateOf(view);
    state.tabSize = size;
    // The maximum is set before the value, so the first tab is within range when it is chosen
    // below.
    SetControl32BitMaximum(view, numTabs);
    for (UInt16 i = 0; i < numTabs; ++i) {
        state.items.push_back(Carbon::Internal::UTF8(tabArray[i].name));
        // Each tab gets a content slot even without an icon, so that items and contents share one
        // index.
        state.contents.emplace_back();
        if (tabArray[i].icon) {
            Carbon::Internal::HoldContent(state.contents.back(), *tabArray[i].icon);
        }
    }
    SetControl32BitValue(view, numTabs > 0 ? 1 : 0);
    *outControl = view;
    return noErr;
}
