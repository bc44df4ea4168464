// Where windows go on the screen: zooming between the user and standard
// states, keeping windows on the screen, the standard positions, and
// transitions (shown at once, without animation).
#include <Carbon/CarbonEvents.h>
#include <Carbon/MacWindows.h>

#include "HIObjectInternal.h"

#include <algorithm>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

namespace {

// Works out where a window should stand and hands the rectangle to SetWindowBounds, which does the
// moving and tells the window. Rectangles describe either the content or the structure, which adds
// the frame above it, so each step must keep to one kind or convert by the frame's height. Zooming
// goes from an ideal size to a standard state and keeps the earlier bounds in the window's
// userState for the way back. Constraining and positioning measure against the available screen,
// below the menu bar, unless a caller's rectangle or a parent window takes its place.
constexpr short kCascadeStep = 20;
// What stays on the screen of a window allowed to be partly off it.
constexpr short kReachable = 40;

short Width(const Rect& r) {
    return static_cast<short>(r.right - r.left);
}

short Height(const Rect& r) {
    return static_cast<short>(r.bottom - r.top);
}

// The frame above the content: the title bar and a shown toolbar.
short TitleHeight(WindowRef window) {
    Rect structure{}, content{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    GetWindowBounds(window, kWindowContentRgn, &content);
    // Measured from the live bounds, so it follows a toolbar being shown or hidden; 0 for a window
    // without a frame.
    return static_cast<short>(content.top - structure.top);
}

Rect Bounds(WindowRef window, WindowRegionCode region) {
    // Starts empty, so a region the window does not have answers a zero rectangle and not stray
    // values.
    Rect r{0, 0, 0, 0};
    GetWindowBounds(window, region, &r);
    return r;
}

bool Same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Moves without resizing. The target is long so that callers can add offsets before the result is
// narrowed to short.
Rect MoveTo(Rect r, long left, long top) {
    OffsetRect(&r, static_cast<short>(left - r.left), static_cast<short>(top - r.top));
    return r;
}

// The ideal content size: given, asked, or the whole screen below the menu
// bar.
Point IdealSize(WindowRef window, const Point* given) {
    // A given size is taken as it is and the window is not asked; StandardState cuts it to the
    // screen later.
    if (given) {
        return *given;
    }
    ScopedEvent event(kEventClassWindow, kEventWindowGetIdealSize);
    PutParam(event, kEventParamDirectObject, typeWindowRef, window);
    Point size{0, 0};
    // The answer counts only when the event is handled and carries the dimensions; otherwise the
    // whole-screen size below is used.
    if (SendEventToEventTarget(event, GetWindowEventTarget(window)) == noErr &&
        GetParam(event, kEventParamDimensions, typeQDPoint, size)) {
        return size;
    }
    Rect screen = Carbon::GetAvailableScreenBounds();
    // Point holds the vertical value first. On a 1280 by 800 screen with a 22-point menu bar and a
    // 22-point title this gives 756 high and 1280 wide.
    return Point{static_cast<short>(Height(screen) - TitleHeight(window)), Width(screen)};
}

// The standard state's content bounds for the ideal size.
Rect StandardState(WindowRef window, Point ideal) {
    Rect screen = Carbon::GetAvailableScreenBounds();
    short title = TitleHeight(window);
    // The size is cut before the position is worked out: std::clamp needs its low bound not above
    // its high one, and a width or height larger than the room would reverse them below.
    short width = std::clamp<short>(ideal.h, 0, Width(screen));
    short height = std::clamp<short>(ideal.v, 0, static_cast<short>(Height(screen) - title));
    Rect content = Bounds(window, kWindowContentRgn);
    // The window moves only as far as it must. With content at left 900 and a width of 600 on a
    // 1280-wide screen, left becomes 680; at left 100 it would stay there.
    long left = std::clamp<long>(content.left, screen.left, screen.right - width);
    long top = std::clamp<long>(content.top, screen.top + title, screen.bottom - height);
    return Rect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + height),
                static_cast<short>(left + width)};
}

// Whether another visible window of the class has its structure's top-left
// corner at the point.
bool OtherWindowAt(WindowRef window, WindowClass windowClass, long left, long top) {
    for (WindowRef w = GetFrontWindowOfClass(windowClass, true); w;
         w = GetNextWindowOfClass(w, windowClass, true)) {
        Rect r = Bounds(w, kWindowStructureRgn);
        // The window itself is skipped, since it may already be visible at the place being tried.
        if (w != window && r.left == left && r.top == top) {
            return true;
        }
    }
    return false;
}

} // namespace

// The standard state is worked out from the window's present corner, so a window of the ideal size
// counts as standard wherever it fits on the screen, not at one fixed place. The comparison is
// exact: one point of difference answers false.
Boolean IsWindowInStandardState(WindowRef window, Point* inIdealSize, Rect* outIdealStandardState) {
    if (!window) {
        return false;
    }
    Rect standard = StandardState(window, IdealSize(window, inIdealSize));
    if (outIdealStandardState) {
        *outIdealStandardState = standard;
    }
    Rect content = Bounds(window, kWindowContentRgn);
    return Same(content, standard);
}

// Zooming out goes to the standard state and zooming in to the saved user state. ioIdealSize is
// read only when zooming out, but after success it receives the new content size either way.
OSStatus ZoomWindowIdeal(WindowRef window, WindowPartCode partCode, Point* ioIdealSize) {
    if (!window || (partCode != inZoomIn && partCode != inZoomOut)) {
        return paramErr;
    }
    Rect content = Bounds(window, kWindowContentRgn);
    Rect target = content;
    if (partCode == inZoomOut) {
        Point ideal = IdealSize(window, ioIdealSize);
        target = StandardState(window, ideal);
        // A window already in its standard state keeps its saved user state; saving again would
        // replace it with the standard bounds and leave zooming in nowhere to return to.
        if (!Same(content, target)) {
            window->userState = content;
        }
    } else if (window->userState) {
        // With nothing saved the target stays the present content, and SetWindowBounds answers
        // noErr without a change.
        target = *window->userState;
    }
    OSStatus status = SetWindowBounds(window, kWindowContentRgn, &target);
    if (ioIdealSize && status == noErr) {
        *ioIdealSize = Point{Height(target), Width(target)};
    }
    return status;
}

// Finds the move and shrink that bring the chosen region onto the screen, then applies both to the
// content. With kWindowConstrainCalcOnly nothing moves, no event is sent and only outStructure is
// filled.
OSStatus ConstrainWindowToScreen(WindowRef window, WindowRegionCode regionCode,
                                 WindowConstrainOptions options, const Rect* inScreenRect,
                                 Rect* outStructure) {
    if (!window || (regionCode != kWindowStructureRgn && regionCode != kWindowContentRgn &&
                    regionCode != kWindowGlobalPortRgn)) {
        return paramErr;
    }
    Rect screen = inScreenRect ? *inScreenRect : Carbon::GetAvailableScreenBounds();
    if (!(options & kWindowConstrainCalcOnly)) {
        // The window hears first, and may keep its own place.
        ScopedEvent constrain(kEventClassWindow, kEventWindowConstrain);
        PutParam(constrain, kEventParamDirectObject, typeWindowRef, window);
        PutParam(constrain, kEventParamAttributes, typeUInt32, UInt32{options});
        PutParam(constrain, kEventParamWindowRegionCode, typeWindowRegionCode,
                 WindowRegionCode{regionCode});
        PutParam(constrain, kEventParamAvailableBounds, typeQDRectangle, screen);
        // A handler that answers noErr has settled the place, so the bounds are read afresh after
        // it; any other answer goes on to the standard calculation.
        if (SendEventToEventTarget(constrain, GetWindowEventTarget(window)) == noErr) {
            if (outStructure) {
                *outStructure = Bounds(window, kWindowStructureRgn);
            }
            return noErr;
        }
    }
    Rect structure = Bounds(window, kWindowStructureRgn);
    Rect region = Bounds(window, regionCode);
    // The region's edges inside the structure.
    short inTop = static_cast<short>(region.top - structure.top);
    // Held as long so that the sums below cannot overflow a short.
    long left = region.left, top = region.top;
    short width = Width(region), height = Height(region);
    if (options & kWindowConstrainAllowPartial) {
        // Only the title bar must stay within reach.
        long structureTop = std::clamp<long>(
            top - inTop, screen.top, screen.bottom - std::max<short>(TitleHeight(window), 1));
        // Clamped as a structure top, then turned back into the region's top: inTop is 0 for the
        // structure and the frame's height for the content.
        top = structureTop + inTop;
        // A window 600 wide on a screen from 0 to 1280 may have its left edge anywhere from -560
        // to 1240, which leaves 40 points showing at either side.
        left = std::clamp<long>(left, screen.left + kReachable - width, screen.right - kReachable);
    } else {
        bool fitsH = width <= Width(screen);
        bool fitsV = height <= Height(screen);
        // Shrinking makes both directions fit, so the move below always follows.
        if (options & kWindowConstrainMayResize) {
            width = std::min(width, Width(screen));
            height = std::min(height, Height(screen));
            fitsH = fitsV = true;
        }
        // Without resizing, a window too big in one direction is not moved in either, unless the
        // option asks for it; then the direction that is too big starts at the screen's edge.
        if ((fitsH && fitsV) || (options & kWindowConstrainMoveRegardlessOfFit)) {
            left = fitsH ? std::clamp<long>(left, screen.left, screen.right - width) : screen.left;
            top = fitsV ? std::clamp<long>(top, screen.top, screen.bottom - height) : screen.top;
        }
    }
    // The content follows the region: same move, same shrink.
    Rect content = Bounds(window, kWindowContentRgn);
    Rect moved = content;
    OffsetRect(&moved, static_cast<short>(left - region.left),
               static_cast<short>(top - region.top));
    // The content loses as many points as the region, not the region's size. A structure 900 high
    // with a 22-point title on 778 points of screen loses 122, so its content goes from 878 to
    // 756.
    moved.right = static_cast<short>(moved.right - (Width(region) - width));
    moved.bottom = static_cast<short>(moved.bottom - (Height(region) - height));
    if (outStructure) {
        *outStructure = moved;
        // The frame lies only above the content, so the other three edges are the same for both.
        outStructure->top = static_cast<short>(moved.top - TitleHeight(window));
    }
    if (options & kWindowConstrainCalcOnly) {
        return noErr;
    }
    return SetWindowBounds(window, kWindowContentRgn, &moved);
}

// Places the structure, frame included, by one of three patterns: centred, alert position or
// cascade. The range check relies on the method constants running without a gap between the first
// and the last.
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method) {
    if (!window || method < kWindowCenterOnMainScreen ||
        method > kWindowAlertPositionOnParentWindowScreen) {
        return paramErr;
    }
    bool onParent = method == kWindowCenterOnParentWindow ||
                    method == kWindowCascadeOnParentWindow ||
                    method == kWindowAlertPositionOnParentWindow;
    // The methods for the parent's screen also need a parent, although there is one screen and the
    // area is the same as for the main screen.
    bool needsParent = onParent || method == kWindowCenterOnParentWindowScreen ||
                       method == kWindowCascadeOnParentWindowScreen ||
                       method == kWindowAlertPositionOnParentWindowScreen;
    if (needsParent && (!parentWindow || parentWindow == window)) {
        return paramErr;
    }
    Rect area =
        onParent ? Bounds(parentWindow, kWindowStructureRgn) : Carbon::GetAvailableScreenBounds();
    Rect structure = Bounds(window, kWindowStructureRgn);
    short width = Width(structure), height = Height(structure);
    Rect placed = structure;
    switch (method) {
    case kWindowCenterOnMainScreen:
    case kWindowCenterOnParentWindow:
    case kWindowCenterOnParentWindowScreen:
        placed = MoveTo(structure, area.left + (Width(area) - width) / 2,
                        area.top + (Height(area) - height) / 2);
        break;
    case kWindowAlertPositionOnMainScreen:
    case kWindowAlertPositionOnParentWindow:
    case kWindowAlertPositionOnParentWindowScreen:
        // A third of the spare height goes above the window: 200 high in an area of 778 from top
        // 22 gives 22 + 192 = 214. A window taller than the area starts at its top.
        placed = MoveTo(structure, area.left + (Width(area) - width) / 2,
                        area.top + std::max(0, Height(area) - height) / 3);
        break;
    default: {
        // Cascading: a step right and down from the frontmost other visible
        // window of the class (or the parent), else from the area's corner.
        Rect screen = Carbon::GetAvailableScreenBounds();
        WindowClass windowClass = kDocumentWindowClass;
        GetWindowClass(window, &windowClass);
        // Only cascading on the parent itself starts from the parent; the other cascades look for
        // the frontmost window of the class.
        WindowRef previous = onParent ? parentWindow : nullptr;
        for (WindowRef w = GetFrontWindowOfClass(windowClass, true); w && !previous;
             w = GetNextWindowOfClass(w, windowClass, true)) {
            if (w != window) {
                previous = w;
            }
        }
        long left = area.left + kCascadeStep, top = area.top + kCascadeStep;
        if (previous) {
            Rect p = Bounds(previous, kWindowStructureRgn);
            left = p.left + kCascadeStep;
            top = p.top + kCascadeStep;
        }
        // Running over either edge sends both coordinates back to the corner. A window 600 wide
        // stepping from left 700 would end at 1320 of 1280, so it starts again at 20, 42.
        if (left + width > screen.right || top + height > screen.bottom) {
            left = screen.left + kCascadeStep;
            top = screen.top + kCascadeStep;
        }
        // A window too big for the step from the corner stays on the screen
        // all the same: it gives up as much of the step as it must (a window
        // as tall as the screen goes right under the menu bar).
        left = std::max<long>(screen.left, std::min<long>(left, screen.right - width));
        top = std::max<long>(screen.top, std::min<long>(top, screen.bottom - height));
        // Never exactly over another window of the class (after going back
        // to the corner): a step further each way it fits.
        for (int step = 0; step < 32 && OtherWindowAt(window, windowClass, left, top); ++step) {
            const bool right = left + kCascadeStep + width <= screen.right;
            const bool down = top + kCascadeStep + height <= screen.bottom;
            if (!right && !down) {
                break;
            }
            left += right ? kCascadeStep : 0;
            top += down ? kCascadeStep : 0;
        }
        placed = MoveTo(structure, left, top);
        break;
    }
    }
    // SetWindowBounds takes the frame off again to get the content.
    return SetWindowBounds(window, kWindowStructureRgn, &placed);
}

// The action alone decides what happens. Showing and hiding ignore inBounds; moving and resizing
// need it.
OSStatus TransitionWindow(WindowRef window, WindowTransitionEffect, WindowTransitionAction action,
                          const Rect* inBounds) {
    if (!window) {
        return errInvalidWindowRef;
    }
    switch (action) {
    case kWindowShowTransitionAction:
        ShowWindow(window);
        return noErr;
    case kWindowHideTransitionAction:
        HideWindow(window);
        return noErr;
    case kWindowMoveTransitionAction:
        if (!inBounds) {
            return paramErr;
        }
        {
            // Only the corner of inBounds is used, so the window keeps its size; resizing takes
            // the whole rectangle.
            Rect moved = MoveTo(Bounds(window, kWindowStructureRgn), inBounds->left, inBounds->top);
            return SetWindowBounds(window, kWindowStructureRgn, &moved);
        }
    case kWindowResizeTransitionAction:
        return inBounds ? SetWindowBounds(window, kWindowStructureRgn, inBounds)
                        : OSStatus{paramErr};
    default:
        return paramErr;
    }
}
