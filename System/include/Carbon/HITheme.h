// Appearance theme text: the theme fonts, and the record that says how
// theme text is measured and drawn (font, state, flushness, truncation).
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>
#include <MacTypes.h>

typedef UInt16 ThemeFontID;
typedef UInt32 ThemeDrawState;
typedef UInt32 HIThemeTextHorizontalFlush;
typedef UInt32 HIThemeTextVerticalFlush;
typedef UInt32 HIThemeTextTruncation;

enum : ThemeFontID {
    kThemeSystemFont = 0,
    kThemeSmallSystemFont = 1,
    kThemeSmallEmphasizedSystemFont = 2,
    kThemeEmphasizedSystemFont = 4,
    kThemeApplicationFont = 5,
    kThemeLabelFont = 6,
    kThemeMiniSystemFont = 109,
    // A font the program chooses itself; measured as the application font.
    kThemeProgramFont = 200,
};

typedef SInt16 Style; // QuickDraw style bits: bold 1, italic 2
typedef UInt32 HIThemeOrientation;
enum : HIThemeOrientation { kHIThemeOrientationNormal = 0, kHIThemeOrientationInverted = 1 };
enum : HIThemeTextHorizontalFlush {
    kHIThemeTextHorizontalFlushLeft = 0,
    kHIThemeTextHorizontalFlushCenter = 1,
    kHIThemeTextHorizontalFlushRight = 2,
};
enum : HIThemeTextVerticalFlush {
    kHIThemeTextVerticalFlushTop = 0,
    kHIThemeTextVerticalFlushCenter = 1,
    kHIThemeTextVerticalFlushBottom = 2,
};

enum : ThemeDrawState {
    kThemeStateInactive = 0,
    kThemeStateActive = 1,
};

enum : HIThemeTextTruncation {
    kHIThemeTextTruncationNone = 0,
    kHIThemeTextTruncationMiddle = 1,
    kHIThemeTextTruncationEnd = 2,
};

struct HIThemeTextInfo {
    UInt32 version;
    ThemeDrawState state;
    ThemeFontID fontID;
    HIThemeTextHorizontalFlush horizontalFlushness;
    HIThemeTextVerticalFlush verticalFlushness;
    UInt32 options;
    HIThemeTextTruncation truncationPosition;
    UInt32 truncationMaxLines;
    Boolean truncationHappened;
};

struct RGBColor;
typedef SInt16 ThemeTextColor;
enum : ThemeTextColor {
    kThemeTextColorWhite = -2,
    kThemeTextColorBlack = -1,
    kThemeTextColorDialogActive = 1,
    kThemeTextColorDialogInactive = 2,
};
// The colour of theme text: black, white, or for the kinds of text black
// when active (odd kinds) and grey when inactive (even kinds).
OSStatus GetThemeTextColor(ThemeTextColor color, SInt16 depth, Boolean colorDevice,
                           RGBColor* outColor);

// The theme font's name (a Pascal string; may be null), size in pixels and
// style. Unknown IDs give paramErr.
OSStatus GetThemeFont(ThemeFontID fontID, SInt16 script, Str255 outName, SInt16* outSize,
                      Style* outStyle);

// The text's size in the info's font, wrapped at width (0: no wrapping),
// and its first baseline as a negative distance from the bottom of the
// text. Needs the Qt application object (paramErr without it).
OSStatus HIThemeGetTextDimensions(CFTypeRef string, CGFloat width, HIThemeTextInfo* info,
                                  CGFloat* outWidth, CGFloat* outHeight, CGFloat* outBaseline);
// The same in whole pixels: ioBounds.h is the wrap width when wrapping and
// gets the width, ioBounds.v the height; outBaseline is negative.
OSStatus GetThemeTextDimensions(CFTypeRef string, ThemeFontID fontID, ThemeDrawState state,
                                Boolean wrapToWidth, Point* ioBounds, SInt16* outBaseline);
// Draws the text wrapped into the box, in the context's y-down space, in
// the context's fill colour, flushed and truncated as the info says; sets
// the info's truncation-happened flag.
OSStatus HIThemeDrawTextBox(CFTypeRef string, const CGRect* bounds, HIThemeTextInfo* info,
                            CGContextRef context, HIThemeOrientation orientation);
