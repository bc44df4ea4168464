// Window proxies: what the proxy stands for is kept among the window's
// properties under a creator of the toolbox's own, and the frame draws it
// as a small page icon beside the title.
#include <Carbon/WindowProxy.h>

#include "HIObjectInternal.h"
#include "StringInternal.h"
#include "ThemeInternal.h"
#include "WindowProxyInternal.h"

#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContext.h>
#include <CoreServices/MacMemory.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Keeps a window's proxy as raw bytes in the window's property map, either an alias or a creator
// and type, and draws the page icon from what it finds there. The two forms exclude each other:
// setting one erases the other, and the getters, the room beside the title and the dimming all go
// by which is present. Each change marks the title bar for redrawing, and the icon's place is
// worked out from the measured title when it is drawn.
constexpr OSType kProxyCreator = 'prxy';
constexpr OSType kProxyAliasTag = 'alis';
constexpr OSType kProxyKindTag = 'kind';
constexpr CGFloat kIconSize = 16;
constexpr CGFloat kIconGap = 4;

// Written to and read from the property byte by byte, so it must stay plain data without pointers
// or members that own anything.
struct ProxyKind {
    OSType creator;
    OSType type;
    SInt16 volume;
};

void InvalidateTitle(WindowRef window) {
    const short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
    // Windows without a title bar have no place for the icon, so nothing is redrawn. The rectangle
    // is in the root view's coordinates, which start at the structure's corner.
    if (title > 0 && window->root != nullptr) {
        const HIRect bar = CGRectMake(0, 0, window->content.right - window->content.left, title);
        HIViewSetNeedsDisplayInRect(window->root, &bar, true);
    }
}

bool Has(WindowRef window, OSType tag) {
    return window->properties.count({kProxyCreator, tag}) != 0;
}

// A page with a folded corner; a proxy of a file not yet saved is dimmed.
void DrawPage(CGContextRef context, CGRect box, bool dimmed) {
    const CGFloat fold = 4;
    // The half points centre the one-point outline on whole pixels when the box lies on whole
    // points: a 16-point box gives a page 11 wide and 15 high.
    const CGFloat left = box.origin.x + 2.5;
    const CGFloat right = box.origin.x + box.size.width - 2.5;
    const CGFloat top = box.origin.y + 0.5;
    const CGFloat bottom = box.origin.y + box.size.height - 0.5;
    // Saved and restored around the drawing so that the alpha, colours and line width do not carry
    // over to what is drawn next.
    CGContextSaveGState(context);
    CGContextSetAlpha(context, dimmed ? 0.5 : 1.0);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, left, top);
    CGContextAddLineToPoint(context, right - fold, top);
    CGContextAddLineToPoint(context, right, top + fold);
    CGContextAddLineToPoint(context, right, bottom);
    CGContextAddLineToPoint(context, left, bottom);
    CGContextClosePath(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillPath(context);
    // Filling uses up the current path, so the outline is built again for the stroke.
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, left, top);
    CGContextAddLineToPoint(context, right - fold, top);
    CGContextAddLineToPoint(context, right, top + fold);
    CGContextAddLineToPoint(context, right, bottom);
    CGContextAddLineToPoint(context, left, bottom);
    CGContextClosePath(context);
    // The fold's inner edge is a second, open subpath that is only stroked.
    CGContextMoveToPoint(context, right - fold, top);
    CGContextAddLineToPoint(context, right - fold, top + fold);
    CGContextAddLineToPoint(context, right, top + fold);
    CGContextSetRGBStrokeColor(context, 0.35, 0.35, 0.35, 1);
    CGContextSetLineWidth(context, 1);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

} // namespace

OSStatus SetWindowProxyAlias(WindowRef window, AliasHandle alias) {
    if (window == nullptr) {
        return errInvalidWindowRef;
    }
    const auto handle = reinterpret_cast<Handle>(alias);
    // A handle whose master pointer is null has no block to copy from.
    if (alias == nullptr || *handle == nullptr) {
        return paramErr;
    }
    const Size size = GetHandleSize(handle);
    if (size <= 0) {
        return paramErr;
    }
    // Erased only after the checks, so a refused alias leaves the old proxy in place. Left behind,
    // the old creator and type would still be answered by GetWindowProxyCreatorAndType.
    window->properties.erase({kProxyCreator, kProxyKindTag});
    OSStatus status = Carbon::Internal::WriteProperty(
        window->properties, kProxyCreator, kProxyAliasTag, static_cast<ByteCount>(size), *handle);
    // Redrawn whatever the status, since erasing the other form may already have changed the icon.
    InvalidateTitle(window);
    return status;
}

OSStatus SetWindowProxyCreatorAndType(WindowRef window, OSType fileCreator, OSType fileType,
                                      SInt16 vRefNum) {
    if (window == nullptr) {
        return errInvalidWindowRef;
    }
    // Without an alias the proxy stands for an unsaved file, and its icon is drawn dimmed.
    window->properties.erase({kProxyCreator, kProxyAliasTag});
    const ProxyKind kind{fileCreator, fileType, vRefNum};
    OSStatus status = Carbon::Internal::WriteProperty(window->properties, kProxyCreator,
                                                      kProxyKindTag, sizeof kind, &kind);
    InvalidateTitle(window);
    return status;
}

// Answers a new handle on each call, which the caller owns and must dispose of. A proxy set by
// creator and type alone answers errWindowPropertyNotFound, and *alias is written only on success.
OSStatus GetWindowProxyAlias(WindowRef window, AliasHandle* alias) {
    if (window == nullptr) {
        return errInvalidWindowRef;
    }
    if (alias == nullptr) {
        return paramErr;
    }
    const auto found = window->properties.find({kProxyCreator, kProxyAliasTag});
    if (found == window->properties.end()) {
        return errWindowPropertyNotFound;
    }
    const std::vector<unsigned char>& bytes = found->second;
    Handle copy = NewHandle(static_cast<Size>(bytes.size()));
    if (copy == nullptr) {
        return memFullErr;
    }
    std::memcpy(*copy, bytes.data(), bytes.size());
    *alias = reinterpret_cast<AliasHandle>(copy);
    return noErr;
}

OSStatus GetWindowProxyCreatorAndType(WindowRef window, OSType* fileCreator, OSType* fileType) {
    if (window == nullptr) {
        return errInvalidWindowRef;
    }
    // The zeros are the answer for a proxy that has only an alias: the call succeeds, with both
    // codes 0.
    ProxyKind kind{0, 0, 0};
    if (Has(window, kProxyKindTag)) {
        const std::vector<unsigned char>& bytes =
            window->properties.at({kProxyCreator, kProxyKindTag});
        // The smaller size bounds the copy on both sides.
        std::memcpy(&kind, bytes.data(), std::min(bytes.size(), sizeof kind));
    } else if (!Has(window, kProxyAliasTag)) {
        return errWindowPropertyNotFound;
    }
    if (fileCreator != nullptr) {
        *fileCreator = kind.creator;
    }
    if (fileType != nullptr) {
        *fileType = kind.type;
    }
    return noErr;
}

// Erasing a missing property does nothing, so removing a proxy from a window without one also
// answers noErr.
OSStatus RemoveWindowProxy(WindowRef window) {
    if (window == nullptr) {
        return errInvalidWindowRef;
    }
    window->properties.erase({kProxyCreator, kProxyAliasTag});
    window->properties.erase({kProxyCreator, kProxyKindTag});
    InvalidateTitle(window);
    return noErr;
}

Boolean HasWindowProxy(WindowRef window) {
    return window != nullptr && (Has(window, kProxyAliasTag) || Has(window, kProxyKindTag));
}

bool Carbon::Internal::MeasureWindowTitle(WindowRef window, ThemeFontID font, CGFloat& width) {
    // Width is left as it was here, so callers must set it beforehand or heed the result.
    if (window->title.empty()) {
        return false;
    }
    CFStringRef text = NewCFString(window->title);
    HIThemeTextInfo info{};
    // Measured in the active state whatever the window's own, so the icon does not depend on
    // activation.
    info.state = kThemeStateActive;
    info.fontID = font;
    CGSize size{0, 0};
    CGFloat baseline = 0;
    const bool measured = MeasureThemeTextBox(text, 0, info, size, baseline);
    CFRelease(text);
    width = std::ceil(size.width);
    return measured;
}

CGFloat Carbon::Internal::WindowProxyIconRoom(WindowRef window) {
    return HasWindowProxy(window) ? kIconSize + kIconGap : 0;
}

void Carbon::Internal::DrawWindowProxyIcon(WindowRef window, CGRect titleRect,
                                           ThemeFontID titleFont, CGContextRef context) {
    if (!HasWindowProxy(window) || CGRectIsNull(titleRect)) {
        return;
    }
    // Stays 0 for a window without a title; the icon then stands just left of the centre.
    CGFloat textWidth = 0;
    if (MeasureWindowTitle(window, titleFont, textWidth)) {
        // A title wider than its rectangle counts only as wide as the rectangle.
        textWidth = std::min<CGFloat>(textWidth, titleRect.size.width);
    }
    const CGFloat centre = titleRect.origin.x + titleRect.size.width / 2;
    // With a rectangle at 60, 400 wide, and a title of 100, the centre is 260 and the icon starts
    // at 260 - 50 - 4 - 16 = 190. A title that fills the rectangle would give 40, so the icon is
    // held at the left edge, 60.
    const CGFloat x = std::max(titleRect.origin.x, centre - textWidth / 2 - kIconGap - kIconSize);
    const CGFloat y = titleRect.origin.y + (titleRect.size.height - kIconSize) / 2;
    DrawPage(context, CGRectMake(x, y, kIconSize, kIconSize), !Has(window, kProxyAliasTag));
}
