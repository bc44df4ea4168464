// Help tags: when the mouse rests over a view with a content callback, the
// view is asked for its tag, which shows in a small window until the mouse
// leaves the tag's hot rectangle (or the view when there is none).
#include <Carbon/HITheme.h>
#include <Carbon/MacHelp.h>

#include "HIObjectInternal.h"
#include "HelpTagsInternal.h"
#include "StringInternal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr short kTagPadding = 4;
// The widest a tag's text runs before it wraps.
constexpr CGFloat kTagTextWidth = 400;

// An entry here is what makes a view eligible for a tag. The static map is built on first use, and
// null callbacks are kept out by HMInstallControlContentCallback, which erases instead.
std::map<ControlRef, HMControlContentUPP>& Callbacks() {
    static std::map<ControlRef, HMControlContentUPP> callbacks;
    return callbacks;
}

Carbon::HelpTagTextPainter gPainter = nullptr;
EventLoopTimerRef gRestTimer = nullptr;
// The last mouse position, in global coordinates. RestTimerFired looks for a view here, and
// TagCorner places a tag without a hot rect beside it.
HIPoint gRestPoint{0, 0};

// Everything needed to take a tag down again: the window, its draw handler, and the callback with
// the record it filled, which is handed back for disposal.
struct Tag {
    Carbon::ShownHelpTag shown;
    HMHelpContentRec record{};
    HMControlContentUPP callback = nullptr;
    EventHandlerRef drawHandler = nullptr;
};
// The one tag at a time, null when there is none. ShowTag allocates it and HideTag deletes it.
Tag* gTag = nullptr;

// Point stores v before h, so y comes first. The casts drop fractions: (10.7, 20.2) becomes v 20,
// h 10.
Point QDPoint(HIPoint p) {
    return Point{static_cast<short>(p.y), static_cast<short>(p.x)};
}

OSStatus DrawTag(EventHandlerCallRef, EventRef event, void*) {
    CGContextRef context = nullptr;
    if (!gTag ||
        !Carbon::Internal::GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
        return eventNotHandledErr;
    }
    ControlRef view = nullptr;
    Carbon::Internal::GetParam(event, kEventParamDirectObject, typeControlRef, view);
    HIRect bounds{};
    HIViewGetBounds(view, &bounds);
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 1.0, 1.0, 0.78, 1.0);
    CGContextFillRect(context, bounds);
    CGContextSetRGBStrokeColor(context, 0.5, 0.5, 0.5, 1.0);
    CGContextSetLineWidth(context, 1.0);
    // Half a point in, the one-point line falls wholly inside the bounds instead of straddling
    // their edge.
    CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
    CGContextSetRGBFillColor(context, 0, 0, 0, 1.0);
    if (gPainter) {
        // The inset of 4 at each side and 2 at top and bottom matches the 8 and 4 that ShowTag
        // adds to the measured text.
        gPainter(context, CGRectInset(bounds, kTagPadding, kTagPadding / 2.0), gTag->shown.text);
    }
    CGContextRestoreGState(context);
    return noErr;
}

void HideTag() {
    if (!gTag) {
        return;
    }
    Tag* tag = gTag;
    // Cleared before the teardown, so that anything reached from the window's disposal or the
    // client's callback sees no tag and cannot delete this one twice.
    gTag = nullptr;
    if (tag->drawHandler) {
        RemoveEventHandler(tag->drawHandler);
    }
    if (tag->shown.window) {
        DisposeWindow(tag->shown.window);
    }
    // The client gets its own record back to release what it supplied. This is skipped for a tag
    // shown directly, which has no callback, and for a control no longer in the map, so callers
    // must hide the tag before erasing its entry.
    if (tag->callback && Callbacks().count(tag->shown.control)) {
        HMContentProvidedType provided = kHMContentNotProvided;
        Point where{};
        GetGlobalMouse(&where);
        tag->callback(tag->shown.control, where, kHMDisposeContent, &provided, &tag->record);
    }
    delete tag;
}

// The view under the global point that has a callback: the deepest view
// there, or the nearest of its superviews.
ControlRef HelpViewAt(HIPoint global) {
    WindowRef window = nullptr;
    if (FindWindow(QDPoint(global), &window) != inContent || !window) {
        return nullptr;
    }
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    // Hit testing starts at the root view, whose origin is the corner of the window's structure.
    // With the structure at left 50, top 40, the global point (70, 90) becomes (20, 50).
    HIPoint local = CGPointMake(global.x - structure.left, global.y - structure.top);
    HIViewRef view = nullptr;
    HIViewGetSubviewHit(HIViewGetRoot(window), &local, true, &view);
    for (; view; view = HIViewGetSuperview(view)) {
        if (Callbacks().count(view)) {
            return view;
        }
    }
    return nullptr;
}

// The tag's top left corner: on the asked side of the hot rect, or below
// and to the right of the mouse.
Point TagCorner(const Rect& hot, HMTagDisplaySide side, short width, short height) {
    // The corner that centres the tag on the hot rect. For a hot rect from 100 to 200 and a width
    // of 60, this is 150 - 30 = 120.
    const int centreH = (hot.left + hot.right) / 2 - width / 2;
    const int centreV = (hot.top + hot.bottom) / 2 - height / 2;
    // The position beside the mouse stands when the hot rect is empty or the side is not one of
    // those listed below.
    int left = static_cast<int>(gRestPoint.x) + 8;
    int top = static_cast<int>(gRestPoint.y) + 18;
    if (!EmptyRect(&hot)) {
        switch (side) {
        case kHMOutsideTopScriptAligned:
        case kHMOutsideTopLeftAligned:
            left = hot.left, top = hot.top - height;
            break;
        case kHMOutsideTopRightAligned:
            left = hot.right - width, top = hot.top - height;
            break;
        case kHMOutsideTopCenterAligned:
            left = centreH, top = hot.top - height;
            break;
        case kHMOutsideBottomScriptAligned:
        case kHMOutsideBottomLeftAligned:
            left = hot.left, top = hot.bottom;
            break;
        case kHMOutsideBottomRightAligned:
            left = hot.right - width, top = hot.bottom;
            break;
        case kHMOutsideBottomCenterAligned:
            left = centreH, top = hot.bottom;
            break;
        case kHMOutsideLeftCenterAligned:
            left = hot.left - width, top = centreV;
            break;
        case kHMOutsideLeftTopAligned:
            left = hot.left - width, top = hot.top;
            break;
        case kHMOutsideLeftBottomAligned:
            left = hot.left - width, top = hot.bottom - height;
            break;
        case kHMOutsideRightCenterAligned:
            left = hot.right, top = centreV;
            break;
        case kHMOutsideRightTopAligned:
            left = hot.right, top = hot.top;
            break;
        case kHMOutsideRightBottomAligned:
            left = hot.right, top = hot.bottom - height;
            break;
        default:
            break;
        }
    }
    // Kept on the screen.
    Rect screen = Carbon::GetScreenBounds();
    // The right and bottom limits are applied first and the left and top last, so a tag larger
    // than the screen keeps its top left corner visible. On a screen ending at 1024, a tag 100
    // wide asked for at 1000 moves to 924.
    left = std::max<int>(screen.left, std::min<int>(left, screen.right - width));
    top = std::max<int>(screen.top, std::min<int>(top, screen.bottom - height));
    return Point{static_cast<short>(top), static_cast<short>(left)};
}

// Shows the record's tag, for the view (null: a tag shown directly).
void ShowTag(ControlRef view, HMControlContentUPP callback, const HMHelpContentRec& record) {
    auto* tag = new Tag;
    tag->record = record;
    tag->callback = callback;
    tag->shown.control = view;
    tag->shown.hotRect = record.absHotRect;
    tag->shown.side = record.tagSide;
    const HMHelpContent& text = record.content[kHMMinimumContentIndex];
    if (text.contentType == kHMCFStringContent) {
        tag->shown.text = Carbon::Internal::UTF8(text.u.tagCFString);
    }
    // Set before the window is shown, since DrawTag takes its text from gTag and not from its user
    // data. Any earlier tag must already be hidden, or this would lose the only pointer to it.
    gTag = tag;
    // A box a little larger than the text in the small system font: its
    // lines as the text breaks them, a longer one wrapped at 400 points, and
    // no more lines than a tag shows.
    CFStringRef measured = Carbon::Internal::NewCFString(tag->shown.text);
    HIThemeTextInfo info{};
    info.state = kThemeStateActive;
    info.fontID = kThemeSmallSystemFont;
    info.truncationPosition = kHIThemeTextTruncationEnd;
    info.truncationMaxLines = Carbon::kHelpTagMostLines;
    CGSize size = Carbon::MeasureThemeTextBox(measured, kTagTextWidth, info);
    CFRelease(measured);
    // Rounded up so the text is not cut, then capped before the padding is added: 120.3 gives 121
    // + 8 = 129, and no tag is wider than 408. The height counts at least 14 for the text, so it
    // is never below 18.
    auto width = static_cast<short>(std::min<CGFloat>(std::ceil(size.width), kTagTextWidth) +
                                    2 * kTagPadding);
    auto height = static_cast<short>(std::max<CGFloat>(std::ceil(size.height), 14) + kTagPadding);
    Point corner = TagCorner(record.absHotRect, record.tagSide, width, height);
    Rect bounds{corner.v, corner.h, static_cast<short>(corner.v + height),
                static_cast<short>(corner.h + width)};
    WindowRef window = nullptr;
    if (CreateNewWindow(kFloatingWindowClass, kWindowNoTitleBarAttribute, &bounds, &window) !=
        noErr) {
        return;
    }
    tag->shown.window = window;
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
    InstallEventHandler(GetControlEventTarget(content), DrawTag, 1, kDraw, nullptr,
                        &tag->drawHandler);
    ShowWindow(window);
}

void RestTimerFired(EventLoopTimerRef, void*) {
    // A tag may have been shown directly through HMDisplayTag while the timer was running.
    if (gTag) {
        return;
    }
    ControlRef view = HelpViewAt(gRestPoint);
    if (!view) {
        return;
    }
    // HelpViewAt returns only views that have an entry, so the lookup adds nothing to the map.
    HMControlContentUPP callback = Callbacks()[view];
    HMHelpContentRec record{};
    record.version = kMacHelpVersion;
    // Both contents start out empty and the answer starts as not provided, so a callback that
    // returns noErr without filling anything in shows no tag.
    record.content[kHMMinimumContentIndex].contentType = kHMNoContent;
    record.content[kHMMaximumContentIndex].contentType = kHMNoContent;
    HMContentProvidedType provided = kHMContentNotProvided;
    if (callback(view, QDPoint(gRestPoint), kHMSupplyContent, &provided, &record) != noErr ||
        provided != kHMContentProvided) {
        return;
    }
    ShowTag(view, callback, record);
}

// No tag comes from the rest under way.
void StopRest() {
    if (gRestTimer) {
        SetEventLoopTimerNextFireTime(gRestTimer, kEventDurationForever);
    }
}

// Whether the mouse at the global point has left the shown tag.
bool LeftTag(HIPoint global) {
    Rect hot = gTag->shown.hotRect;
    if (!EmptyRect(&hot)) {
        return !PtInRect(QDPoint(global), &hot);
    }
    if (!gTag->shown.control) {
        return true; // a tag shown directly, with nothing to stay over
    }
    WindowRef window = nullptr;
    if (FindWindow(QDPoint(global), &window) != inContent || !window) {
        return true;
    }
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    HIPoint local = CGPointMake(global.x - structure.left, global.y - structure.top);
    HIViewRef view = nullptr;
    HIViewGetSubviewHit(HIViewGetRoot(window), &local, true, &view);
    // A view inside the control still counts as the control, so moving over its subviews keeps the
    // tag up.
    return !view || !Carbon::Internal::IsAncestorOrSelf(gTag->shown.control, view);
}

} // namespace

OSStatus HMInstallControlContentCallback(ControlRef control, HMControlContentUPP callback) {
    if (!control) {
        return paramErr;
    }
    // Done before the map changes: HideTag gives the record back to the callback that filled it,
    // and does so only while the control still has an entry.
    if (gTag && gTag->shown.control == control) {
        HideTag();
    }
    if (callback) {
        Callbacks()[control] = callback;
    } else {
        Callbacks().erase(control);
    }
    return noErr;
}

// A control without a callback is not an error: the result is noErr with a null callback.
OSStatus HMGetControlContentCallback(ControlRef control, HMControlContentUPP* outCallback) {
    if (!control || !outCallback) {
        return paramErr;
    }
    auto found = Callbacks().find(control);
    *outCallback = found != Callbacks().end() ? found->second : nullptr;
    return noErr;
}

OSStatus HMDisplayTag(const HMHelpContentRec* inContent) {
    if (!inContent ||
        inContent->content[kHMMinimumContentIndex].contentType != kHMCFStringContent ||
        !inContent->content[kHMMinimumContentIndex].u.tagCFString) {
        return paramErr;
    }
    // Only after the checks, so a bad record leaves the current tag showing, and before ShowTag,
    // which overwrites gTag.
    HideTag();
    ShowTag(nullptr, nullptr, *inContent);
    return noErr;
}

OSStatus HMHideTag() {
    HideTag();
    return noErr;
}

// A null outTag just asks whether a tag is showing. The copy handed out does not own the window,
// which goes away with the tag.
bool Carbon::GetShownHelpTag(ShownHelpTag* outTag) {
    if (!gTag) {
        return false;
    }
    if (outTag) {
        *outTag = gTag->shown;
    }
    return true;
}

void Carbon::SetHelpTagTextPainter(HelpTagTextPainter painter) {
    gPainter = painter;
}

// Each move while no tag shows sets the delay back to its full length, so the timer fires only
// once the mouse has been still for kHelpTagDelay. The tag is checked first, so the move that
// takes one down can also start the wait for the next.
void Carbon::Internal::HelpMouseMoved(HIPoint global, bool dragging) {
    gRestPoint = global;
    if (gTag && LeftTag(global)) {
        HideTag();
    }
    if (dragging) {
        StopRest();
        return;
    }
    if (Callbacks().empty() || gTag) {
        return;
    }
    if (!gRestTimer) {
        // An interval of 0 makes the timer fire once for each time it is set. It is installed at
        // the first move that needs it and reused from then on.
        InstallEventLoopTimer(GetMainEventLoop(), Carbon::kHelpTagDelay, 0, RestTimerFired, nullptr,
                              &gRestTimer);
    } else {
        SetEventLoopTimerNextFireTime(gRestTimer, Carbon::kHelpTagDelay);
    }
}

// Also cancels the wait, so after a press no tag comes from resting until the mouse moves again.
void Carbon::Internal::HelpMousePressed() {
    StopRest();
    HideTag();
}

// Hides before erasing, so the callback can still dispose of its content. The view is passed to
// that callback and must still be usable here.
void Carbon::Internal::ForgetHelp(ControlRef view) {
    if (gTag && gTag->shown.control == view) {
        HideTag();
    }
    Callbacks().erase(view);
}
