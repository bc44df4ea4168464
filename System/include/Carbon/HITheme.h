// Appearance theme text: the theme fonts, and the record that says how
// theme text is measured and drawn (font, state, flushness, truncation).
#pragma once

#include <Carbon/HIGeometry.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>
#include <MacTypes.h>

typedef SInt16 ControlPartCode;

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
    kThemeStatePressed = 2,
    kThemeStateUnavailable = 7,
    kThemeStateUnavailableInactive = 8,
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
// The theme's text colours, named by the text they are for.
enum : ThemeTextColor {
    kThemeTextColorWhite = -2,
    kThemeTextColorBlack = -1,
    kThemeTextColorDialogActive = 1,
    kThemeTextColorDialogInactive = 2,
    kThemeTextColorAlertActive = 3,
    kThemeTextColorAlertInactive = 4,
    kThemeTextColorModelessDialogActive = 5,
    kThemeTextColorModelessDialogInactive = 6,
    kThemeTextColorWindowHeaderActive = 7,
    kThemeTextColorWindowHeaderInactive = 8,
    kThemeTextColorPlacardActive = 9,
    kThemeTextColorPlacardInactive = 10,
    kThemeTextColorPlacardPressed = 11,
    kThemeTextColorPushButtonActive = 12,
    kThemeTextColorPushButtonInactive = 13,
    kThemeTextColorPushButtonPressed = 14,
    kThemeTextColorBevelButtonActive = 15,
    kThemeTextColorBevelButtonInactive = 16,
    kThemeTextColorBevelButtonPressed = 17,
    kThemeTextColorPopupButtonActive = 18,
    kThemeTextColorPopupButtonInactive = 19,
    kThemeTextColorPopupButtonPressed = 20,
    kThemeTextColorIconLabel = 21,
    kThemeTextColorListView = 22,
    kThemeTextColorDocumentWindowTitleActive = 23,
    kThemeTextColorDocumentWindowTitleInactive = 24,
    kThemeTextColorMovableModalWindowTitleActive = 25,
    kThemeTextColorMovableModalWindowTitleInactive = 26,
    kThemeTextColorUtilityWindowTitleActive = 27,
    kThemeTextColorUtilityWindowTitleInactive = 28,
    kThemeTextColorPopupWindowTitleActive = 29,
    kThemeTextColorPopupWindowTitleInactive = 30,
    kThemeTextColorRootMenuActive = 31,
    kThemeTextColorRootMenuSelected = 32,
    kThemeTextColorRootMenuDisabled = 33,
    kThemeTextColorMenuItemActive = 34,
    kThemeTextColorMenuItemSelected = 35,
    kThemeTextColorMenuItemDisabled = 36,
    kThemeTextColorPopupLabelActive = 37,
    kThemeTextColorPopupLabelInactive = 38,
    kThemeTextColorTabFrontActive = 39,
    kThemeTextColorTabNonFrontActive = 40,
    kThemeTextColorTabNonFrontPressed = 41,
    kThemeTextColorTabFrontInactive = 42,
    kThemeTextColorTabNonFrontInactive = 43,
    kThemeTextColorIconLabelSelected = 44,
    kThemeTextColorBevelButtonStickyActive = 45,
    kThemeTextColorBevelButtonStickyInactive = 46,
    kThemeTextColorNotification = 47,
    kThemeTextColorSystemDetail = 48,
};
// The colour of theme text by what the text is: black for active text (and
// pressed text, which stays dark on the theme's light pressed faces), grey
// for inactive, disabled and detail text, white for text on the selection
// highlight (a chosen menu item, a selected icon's label). paramErr for a
// colour the theme has not, the colour left as it was.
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

// The theme's sizes. Unknown metrics give paramErr.
typedef UInt32 ThemeMetric;
enum : ThemeMetric {
    kThemeMetricScrollBarWidth = 0,
    kThemeMetricSmallScrollBarWidth = 1,
    kThemeMetricEditTextWhitespace = 4,
    kThemeMetricEditTextFrameOutset = 5,
    kThemeMetricListBoxFrameOutset = 6,
    kThemeMetricFocusRectOutset = 7,
    kThemeMetricImageWellThickness = 8,
    kThemeMetricLargeTabCapsWidth = 11,
    kThemeMetricSmallTabCapsWidth = 16,
    kThemeMetricListHeaderHeight = 20,
    kThemeMetricLittleArrowsHeight = 27,
    kThemeMetricLittleArrowsWidth = 28,
    kThemeMetricHSliderHeight = 41,
    // The thickness of a pane divider a person can take with the mouse.
    kThemeMetricPaneSplitterHeight = 94,
};
OSStatus GetThemeMetric(ThemeMetric metric, SInt32* outMetric);

// The theme's colours by use.
typedef SInt16 ThemeBrush;
enum : ThemeBrush {
    // The selection's highlight (a selected row's background).
    kThemeBrushPrimaryHighlightColor = -3,
    kThemeBrushDialogBackgroundActive = 1,
    kThemeBrushDragHilite = 14,
    kThemeBrushFocusHighlight = 19,
};
// Unknown brushes give paramErr.
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, Boolean colorDevice,
                              RGBColor* outColor);
OSStatus HIThemeSetFill(ThemeBrush brush, void* info, CGContextRef context,
                        HIThemeOrientation orientation);
OSStatus HIThemeSetStroke(ThemeBrush brush, void* info, CGContextRef context,
                          HIThemeOrientation orientation);

// The theme's drawing state: the pen and background brushes and the text
// colour that theme drawing last set. Saving copies it; normalizing sets the
// defaults (black pen, dialog background, black text); setting it back
// restores a saved copy, which is disposed of at once when asked.
typedef struct OpaqueThemeDrawingState* ThemeDrawingState;
OSStatus GetThemeDrawingState(ThemeDrawingState* outState);
OSStatus SetThemeDrawingState(ThemeDrawingState state, Boolean disposeNow);
OSStatus DisposeThemeDrawingState(ThemeDrawingState state);
OSStatus NormalizeThemeDrawingState();
OSStatus SetThemePen(ThemeBrush brush, SInt16 depth, Boolean colorDevice);
OSStatus SetThemeBackground(ThemeBrush brush, SInt16 depth, Boolean colorDevice);
OSStatus SetThemeTextColor(ThemeTextColor color, SInt16 depth, Boolean colorDevice);
namespace Carbon {
// What the drawing state holds now: pen, background, text colour.
struct ThemeDrawingValues {
    ThemeBrush pen;
    ThemeBrush background;
    ThemeTextColor text;
};
ThemeDrawingValues GetThemeDrawingValues();
} // namespace Carbon

// Frames drawn around a rectangle (outside it): a text field's, a list
// box's, and the focus ring.
typedef UInt32 HIThemeFrameKind;
enum : HIThemeFrameKind {
    kHIThemeFrameTextFieldSquare = 0,
    kHIThemeFrameListBox = 1,
};
struct HIThemeFrameDrawInfo {
    UInt32 version;
    HIThemeFrameKind kind;
    ThemeDrawState state;
    Boolean isFocused;
};
OSStatus HIThemeDrawFrame(const CGRect* rect, const HIThemeFrameDrawInfo* info,
                          CGContextRef context, HIThemeOrientation orientation);
OSStatus HIThemeDrawFocusRect(const CGRect* rect, Boolean hasFocus, CGContextRef context,
                              HIThemeOrientation orientation);

// A divider between two panes: a groove along the middle of the rectangle
// with a grip at its centre, across a horizontal rectangle (a divider
// between a top and a bottom pane) or down a vertical one; lighter when
// inactive.
struct HIThemeSplitterDrawInfo {
    UInt32 version;
    ThemeDrawState state;
};
OSStatus HIThemeDrawPaneSplitter(const HIRect* inRect, const HIThemeSplitterDrawInfo* inDrawInfo,
                                 CGContextRef inContext, HIThemeOrientation inOrientation);

// Buttons' drawing record, as wells take it.
typedef UInt16 ThemeButtonKind;
typedef UInt16 ThemeButtonValue;
typedef UInt16 ThemeButtonAdornment;
enum : ThemeButtonValue { kThemeButtonOff = 0, kThemeButtonOn = 1, kThemeButtonMixed = 2 };
struct HIThemeButtonDrawInfo {
    UInt32 version;
    ThemeDrawState state;
    ThemeButtonKind kind;
    ThemeButtonValue value;
    ThemeButtonAdornment adornment;
};
enum : ThemeButtonKind { kThemeSmallBevelButton = 8 };
// Draws a button of the kind filling the bounds in the state (pressed, and
// value on, draw it held down) and gives the rectangle inside its rim that
// its label goes in. Only the small bevel button is drawn: paramErr for
// the other kinds.
OSStatus HIThemeDrawButton(const HIRect* inBounds, const HIThemeButtonDrawInfo* inDrawInfo,
                           CGContextRef inContext, HIThemeOrientation inOrientation,
                           HIRect* outLabelRect);

// The small arrow of popups and arrow buttons: a solid triangle filling its
// bounds, pointing the way asked; dark when active or pressed, grey when
// not. Its size is the caller's: the arrows are 3, 5, 7 and 9 points long.
typedef UInt16 ThemeArrowOrientation;
enum : ThemeArrowOrientation {
    kThemeArrowLeft = 0,
    kThemeArrowDown = 1,
    kThemeArrowRight = 2,
    kThemeArrowUp = 3,
};
typedef UInt16 ThemePopupArrowSize;
enum : ThemePopupArrowSize {
    kThemeArrow3pt = 0,
    kThemeArrow5pt = 1,
    kThemeArrow7pt = 2,
    kThemeArrow9pt = 3,
};
struct HIThemePopupArrowDrawInfo {
    UInt32 version;
    ThemeDrawState state;
    ThemeArrowOrientation orientation;
    ThemePopupArrowSize size;
};
OSStatus HIThemeDrawPopupArrow(const HIRect* inBounds, const HIThemePopupArrowDrawInfo* inDrawInfo,
                               CGContextRef inContext, HIThemeOrientation inOrientation);

// A sunken well (its rim as thick as the image-well metric) filling the
// rectangle; value on draws it pressed.
OSStatus HIThemeDrawGenericWell(const CGRect* rect, const HIThemeButtonDrawInfo* info,
                                CGContextRef context, HIThemeOrientation orientation);

// Tracks: scroll bars (the two arrows together at the far end, the thumb
// sized by the view size) and sliders.
typedef UInt16 ThemeTrackKind;
enum : ThemeTrackKind {
    kThemeMediumScrollBar = 0,
    kThemeSmallScrollBar = 1,
    kThemeMediumSlider = 2,
};
typedef UInt32 ThemeTrackAttributes;
enum : ThemeTrackAttributes {
    kThemeTrackHorizontal = 1 << 0,
    kThemeTrackShowThumb = 1 << 2,
    kThemeTrackNoScrollBarArrows = 1 << 4,
};
typedef UInt8 ThemeTrackEnableState;
enum : ThemeTrackEnableState {
    kThemeTrackActive = 0,
    kThemeTrackDisabled = 1,
    kThemeTrackNothingToScroll = 2,
    kThemeTrackInactive = 3,
};
// Which part is held down.
typedef UInt8 ThemeTrackPressState;
enum : ThemeTrackPressState {
    kThemeLeftTrackPressed = 1 << 2,
    kThemeThumbPressed = 1 << 3,
    kThemeRightTrackPressed = 1 << 4,
    kThemeRightInsideArrowPressed = 1 << 5,
    kThemeRightOutsideArrowPressed = 1 << 6,
};
struct ScrollBarTrackInfo {
    SInt32 viewsize;
    ThemeTrackPressState pressState;
};
struct SliderTrackInfo {
    UInt8 thumbDir;
    ThemeTrackPressState pressState;
};
struct HIThemeTrackDrawInfo {
    UInt32 version;
    ThemeTrackKind kind;
    CGRect bounds;
    SInt32 min;
    SInt32 max;
    SInt32 value;
    UInt32 reserved;
    ThemeTrackAttributes attributes;
    ThemeTrackEnableState enableState;
    UInt8 filler1;
    union {
        ScrollBarTrackInfo scrollbar;
        SliderTrackInfo slider;
    } trackInfo;
};
OSStatus HIThemeDrawTrack(const HIThemeTrackDrawInfo* info, const CGRect* ghostRect,
                          CGContextRef context, HIThemeOrientation orientation);
// A part's bounds (the arrows, the page areas either side of the thumb, the
// thumb; kControlNoPart for the whole track): errInvalidPartCode for a part
// the track has not (no thumb when there is nothing to scroll).
OSStatus HIThemeGetTrackPartBounds(const HIThemeTrackDrawInfo* info, ControlPartCode part,
                                   CGRect* outBounds);
// The part under the point, or false when none is.
Boolean HIThemeHitTestTrack(const HIThemeTrackDrawInfo* info, const CGPoint* point,
                            ControlPartCode* outPart);
// The value for a thumb whose leading edge moved to the relative position
// (points from the start of the thumb's range).
OSStatus HIThemeGetTrackLiveValue(const HIThemeTrackDrawInfo* info, CGFloat relativePosition,
                                  SInt32* outValue);

// The window frame: the title bar with its widgets above the content
// rectangle (the structure's y-down coordinates). The title is drawn by the
// caller into outTitleRect.
typedef UInt16 ThemeWindowType;
enum : ThemeWindowType {
    kThemeDocumentWindow = 0,
    kThemeMovableDialogWindow = 2,
    kThemeUtilityWindow = 8,
};
typedef UInt32 ThemeWindowAttributes;
enum : ThemeWindowAttributes {
    kThemeWindowHasGrow = 1 << 0,
    kThemeWindowHasHorizontalZoom = 1 << 3,
    kThemeWindowHasVerticalZoom = 1 << 4,
    kThemeWindowHasFullZoom = (1 << 3) | (1 << 4),
    kThemeWindowHasCloseBox = 1 << 5,
    kThemeWindowHasCollapseBox = 1 << 6,
    kThemeWindowHasTitleText = 1 << 7,
    kThemeWindowHasDirty = 1 << 9,
};
struct HIThemeWindowDrawInfo {
    UInt32 version;
    ThemeDrawState state;
    ThemeWindowType windowType;
    ThemeWindowAttributes attributes;
    CGFloat titleHeight;
    CGFloat titleWidth;
};
OSStatus HIThemeDrawWindowFrame(const CGRect* contentRect, const HIThemeWindowDrawInfo* info,
                                CGContextRef context, HIThemeOrientation orientation,
                                CGRect* outTitleRect);
// The grow box whose bottom-right corner is the origin.
struct HIThemeGrowBoxDrawInfo {
    UInt32 version;
    ThemeDrawState state;
};
OSStatus HIThemeDrawGrowBox(const CGPoint* origin, const HIThemeGrowBoxDrawInfo* info,
                            CGContextRef context, HIThemeOrientation orientation);

namespace Carbon {

// Theme text as the windowing layer measures and draws it: installed with
// the Qt application object (EnsureGuiApplication). Without it, text is
// measured at 7 points a character and 16 high and not drawn, so the core
// works without a screen.
struct ThemeTextEngine {
    OSStatus (*measure)(CFTypeRef string, CGFloat width, HIThemeTextInfo* info, CGFloat* outWidth,
                        CGFloat* outHeight, CGFloat* outBaseline);
    OSStatus (*draw)(CFTypeRef string, const CGRect* bounds, HIThemeTextInfo* info,
                     CGContextRef context, HIThemeOrientation orientation);
};
void SetThemeTextEngine(const ThemeTextEngine& engine);
// Measures and draws through the installed engine: one line, truncated at
// the end unless the caller asks for the middle (a title whose end tells
// documents apart); black when active, grey when inactive, white when
// pressed (on a highlight).
CGSize MeasureThemeText(CFStringRef text, ThemeFontID font);
void DrawThemeText(CFStringRef text, CGRect box, ThemeFontID font, ThemeDrawState state,
                   HIThemeTextHorizontalFlush flush, CGContextRef context,
                   HIThemeTextTruncation truncation = kHIThemeTextTruncationEnd);
// A text box, wrapped at the width and truncated and limited in lines as
// the info says, measured and drawn through the installed engine, so that
// a test can pin the measures. Without an engine the size is 7 points a
// character on one line 16 high, and nothing is drawn.
CGSize MeasureThemeTextBox(CFStringRef text, CGFloat width, const HIThemeTextInfo& info);
void DrawThemeTextBox(CFStringRef text, CGRect box, const HIThemeTextInfo& info,
                      CGContextRef context);

} // namespace Carbon
