// A window's frame drawn with the theme: the title bar of its class with the
// widgets its attributes ask for, the modified mark, the proxy icon and the
// title, the shown toolbar below it; and, over the content, the grow box of a
// resizable window and a sheet's edge.
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>

#include "HIObjectInternal.h"
#include "StringInternal.h"
#include "ThemeInternal.h"
#include "ToolbarInternal.h"
#include "WindowProxyInternal.h"

#include <CoreFoundation/CFString.h>

#include <cmath>

namespace {

CGRect ContentRect(WindowRef window) {
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    return CGRectMake(window->content.left - structure.left, window->content.top - structure.top,
                      window->content.right - window->content.left,
                      window->content.bottom - window->content.top);
}

ThemeDrawState LookState(WindowRef window) {
    // A window keeps its active look while its views stay active.
    return IsControlActive(window->root) ? kThemeStateActive : kThemeStateInactive;
}

// The room the title takes in the title bar: its text, centred, with the
// proxy icon's room on either side when the window has one, so that the
// icon fits left of the text; 0 (centred in the whole room between the
// widgets) when it cannot be measured.
CGFloat TitleWidth(WindowRef window, ThemeFontID font) {
    CGFloat width = 0;
    if (!Carbon::Internal::MeasureWindowTitle(window, font, width)) {
        return 0;
    }
    return width + 2 * Carbon::Internal::WindowProxyIconRoom(window);
}

} // namespace

void Carbon::Internal::DrawWindowFrame(WindowRef window, CGContextRef context) {
    short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
    short toolbar = ToolbarHeight(window);
    CGRect content = ContentRect(window);
    if (toolbar > 0) {
        DrawWindowToolbar(window, CGRectMake(content.origin.x, title, content.size.width, toolbar),
                          context);
    }
    if (title == 0) {
        return;
    }
    HIThemeWindowDrawInfo info{};
    info.state = LookState(window);
    info.windowType = window->windowClass == kDocumentWindowClass ? kThemeDocumentWindow
                      : title < 22                                ? kThemeUtilityWindow
                                                                  : kThemeMovableDialogWindow;
    info.titleHeight = title;
    if (window->attributes & kWindowCloseBoxAttribute) {
        info.attributes |= kThemeWindowHasCloseBox;
    }
    if (window->attributes & kWindowCollapseBoxAttribute) {
        info.attributes |= kThemeWindowHasCollapseBox;
    }
    if (window->attributes & kWindowFullZoomAttribute) {
        info.attributes |= kThemeWindowHasFullZoom;
    }
    if (window->modified) {
        info.attributes |= kThemeWindowHasDirty;
    }
    const ThemeFontID font = title < 22 ? kThemeSmallSystemFont : kThemeSystemFont;
    if (!window->title.empty()) {
        info.attributes |= kThemeWindowHasTitleText;
        info.titleWidth = TitleWidth(window, font);
    }
    // The title bar sits on the toolbar's band.
    CGRect belowTitle =
        CGRectMake(content.origin.x, title, content.size.width, CGRectGetMaxY(content) - title);
    CGRect titleRect = CGRectNull;
    HIThemeDrawWindowFrame(&belowTitle, &info, context, kHIThemeOrientationNormal, &titleRect);
    Carbon::Internal::DrawWindowProxyIcon(window, titleRect, font, context);
    if (!window->title.empty()) {
        CFStringRef text = Carbon::Internal::NewCFString(window->title);
        // Shortened in the middle: documents' names often differ only at
        // their end ("Merrow Sam…ata.mwd").
        Carbon::DrawThemeText(text, titleRect, font, info.state, kHIThemeTextHorizontalFlushCenter,
                              context, kHIThemeTextTruncationMiddle);
        CFRelease(text);
    }
}

void Carbon::Internal::DrawWindowGrowBox(WindowRef window, CGContextRef context) {
    if (!(window->attributes & kWindowResizableAttribute)) {
        return;
    }
    CGRect content = ContentRect(window);
    CGPoint corner = CGPointMake(CGRectGetMaxX(content), CGRectGetMaxY(content));
    HIThemeGrowBoxDrawInfo info{0, LookState(window)};
    HIThemeDrawGrowBox(&corner, &info, context, kHIThemeOrientationNormal);
}

void Carbon::Internal::DrawSheetEdge(WindowRef window, CGContextRef context) {
    if (window->windowClass != kSheetWindowClass) {
        return;
    }
    // A sheet has no frame and the parent's background colour: without the
    // line it would run into the parent's content with no visible end.
    const CGRect content = ContentRect(window);
    const CGFloat left = CGRectGetMinX(content);
    const CGFloat right = CGRectGetMaxX(content);
    const CGFloat top = CGRectGetMinY(content);
    const CGFloat bottom = CGRectGetMaxY(content);
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0.6, 0.6, 0.6, 1);
    CGContextFillRect(context, CGRectMake(left, top, 1, bottom - top));
    CGContextFillRect(context, CGRectMake(right - 1, top, 1, bottom - top));
    CGContextFillRect(context, CGRectMake(left, bottom - 1, right - left, 1));
    CGContextRestoreGState(context);
}
