// The appearance theme: its metrics and colours from one table, and the
// theme's drawing (frames, wells, tracks, the window frame) through Quartz,
// so it looks the same on every screen and in every test.
#include <Carbon/HITheme.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFString.h>

#include "ThemeInternal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The metrics, by ID.
constexpr std::pair<ThemeMetric, SInt32> kMetrics[] = {
    {kThemeMetricScrollBarWidth, 16},     {kThemeMetricSmallScrollBarWidth, 11},
    {kThemeMetricEditTextWhitespace, 2},  {kThemeMetricEditTextFrameOutset, 1},
    {kThemeMetricListBoxFrameOutset, 2},  {kThemeMetricFocusRectOutset, 3},
    {kThemeMetricImageWellThickness, 3},  {kThemeMetricLargeTabCapsWidth, 12},
    {kThemeMetricSmallTabCapsWidth, 10},  {kThemeMetricListHeaderHeight, 16},
    {kThemeMetricLittleArrowsHeight, 23}, {kThemeMetricLittleArrowsWidth, 13},
    {kThemeMetricHSliderHeight, 15},      {kThemeMetricPaneSplitterHeight, 8},
};

// Components run from 0 to 1, as Quartz takes them, and a colour given with three values is
// opaque.
struct Colour {
    CGFloat r, g, b, a = 1;
};

// The colours, by use.
struct Palette {
    Colour dialogBackground{0.93, 0.93, 0.93};
    Colour dragHilite{0.25, 0.45, 0.85};
    Colour highlight{0.71, 0.83, 1.0};
    // Slightly transparent, so whatever the ring covers shows through a little.
    Colour focus{0.35, 0.55, 0.90, 0.85};
    Colour frame{0.56, 0.56, 0.56};
    Colour frameInactive{0.72, 0.72, 0.72};
    Colour listFrameInner{0.80, 0.80, 0.80};
    Colour white{1, 1, 1};
    Colour wellRim{0.82, 0.82, 0.82};
    Colour wellPressed{0.78, 0.78, 0.78};
    Colour track{0.94, 0.94, 0.94};
    Colour trackBorder{0.70, 0.70, 0.70};
    Colour arrow{0.30, 0.30, 0.30};
    Colour arrowDisabled{0.65, 0.65, 0.65};
    Colour partPressed{0.80, 0.80, 0.80};
    Colour thumb{0.45, 0.58, 0.82};
    Colour thumbInactive{0.74, 0.74, 0.74};
    Colour titleBar{0.86, 0.86, 0.86};
    Colour titleBarTop{0.93, 0.93, 0.93};
    Colour titleBarInactive{0.95, 0.95, 0.95};
    Colour titleBarLine{0.55, 0.55, 0.55};
    Colour closeWidget{0.96, 0.36, 0.34};
    Colour collapseWidget{0.98, 0.74, 0.18};
    Colour zoomWidget{0.20, 0.76, 0.26};
    Colour widgetInactive{0.80, 0.80, 0.80};
    // Black at about a third, so one rim colour darkens each widget's own colour at its edge.
    Colour widgetRim{0, 0, 0, 0.35};
    Colour modifiedMark{0.25, 0.08, 0.08};
    Colour growLine{0.50, 0.50, 0.50};
    Colour growLineLight{1, 1, 1};
};
const Palette kPalette;

// The shortest thumbs, however long the content: long enough to see and to
// take with the mouse (drawn 4 points shorter).
constexpr CGFloat kArrowMinimumThumb = 32;
constexpr CGFloat kSmallMinimumThumb = 28;
constexpr CGFloat kGrowBox = 15;

CGFloat MidX(CGRect r) {
    return r.origin.x + r.size.width / 2;
}

CGFloat MidY(CGRect r) {
    return r.origin.y + r.size.height / 2;
}

void Fill(CGContextRef context, const Colour& c) {
    CGContextSetRGBFillColor(context, c.r, c.g, c.b, c.a);
}

void Stroke(CGContextRef context, const Colour& c) {
    CGContextSetRGBStrokeColor(context, c.r, c.g, c.b, c.a);
}

// Null stands for a brush without an entry, and the callers turn it into paramErr. The pointers
// lead into kPalette, which lasts as long as the program, so nobody frees them.
const Colour* BrushColour(ThemeBrush brush) {
    switch (brush) {
    case kThemeBrushDialogBackgroundActive:
        return &kPalette.dialogBackground;
    case kThemeBrushDragHilite:
        return &kPalette.dragHilite;
    case kThemeBrushPrimaryHighlightColor:
        return &kPalette.highlight;
    case kThemeBrushFocusHighlight:
        return &kPalette.focus;
    default:
        return nullptr;
    }
}

} // namespace

OSStatus GetThemeMetric(ThemeMetric metric, SInt32* outMetric) {
    if (!outMetric) {
        return paramErr;
    }
    // A plain search through the table. An ID that is not in it gives paramErr and leaves the
    // caller's value as it was.
    for (auto [id, value] : kMetrics) {
        if (id == metric) {
            *outMetric = value;
            return noErr;
        }
    }
    return paramErr;
}

OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16, Boolean, RGBColor* outColor) {
    const Colour* c = BrushColour(brush);
    if (!c || !outColor) {
        return paramErr;
    }
    // Maps 0 to 1 onto 0 to 65535 with rounding, so 0.93 becomes 60948. RGBColor has no alpha, so
    // the focus colour comes back without its transparency.
    auto component = [](CGFloat v) { return static_cast<unsigned short>(std::lround(v * 65535)); };
    *outColor = RGBColor{component(c->r), component(c->g), component(c->b)};
    return noErr;
}

// Changes the context's fill colour and leaves it set; a caller that needs the old colour has to
// save the graphics state itself. Unlike GetThemeBrushAsColor, this keeps the alpha.
OSStatus HIThemeSetFill(ThemeBrush brush, void*, CGContextRef context, HIThemeOrientation) {
    const Colour* c = BrushColour(brush);
    if (!c || !context) {
        return paramErr;
    }
    Fill(context, *c);
    return noErr;
}

OSStatus HIThemeSetStroke(ThemeBrush brush, void*, CGContextRef context, HIThemeOrientation) {
    const Colour* c = BrushColour(brush);
    if (!c || !context) {
        return paramErr;
    }
    Stroke(context, *c);
    return noErr;
}

// The drawing state.

struct OpaqueThemeDrawingState {
    // A copy of the values at the time of the call, so later changes to gDrawing do not reach it.
    Carbon::ThemeDrawingValues values;
};

namespace {

constexpr Carbon::ThemeDrawingValues kNormalDrawing{-1, kThemeBrushDialogBackgroundActive,
                                                    kThemeTextColorBlack};
// One set of values for the whole program. The SetTheme functions write single fields of it, and
// SetThemeDrawingState and NormalizeThemeDrawingState replace it as a whole.
Carbon::ThemeDrawingValues gDrawing = kNormalDrawing;

} // namespace

// The caller owns the state it gets. It has to be given back once, either to
// DisposeThemeDrawingState or to SetThemeDrawingState with disposeNow.
OSStatus GetThemeDrawingState(ThemeDrawingState* outState) {
    if (!outState) {
        return paramErr;
    }
    *outState = new OpaqueThemeDrawingState{gDrawing};
    return noErr;
}

OSStatus SetThemeDrawingState(ThemeDrawingState state, Boolean disposeNow) {
    if (!state) {
        return paramErr;
    }
    // The values are copied out before the state may be deleted. After disposeNow the caller's
    // handle is dead and must not be used again.
    gDrawing = state->values;
    if (disposeNow) {
        delete state;
    }
    return noErr;
}

OSStatus DisposeThemeDrawingState(ThemeDrawingState state) {
    if (!state) {
        return paramErr;
    }
    delete state;
    return noErr;
}

OSStatus NormalizeThemeDrawingState() {
    gDrawing = kNormalDrawing;
    return noErr;
}

// Records the brush and draws nothing; no check is made that the brush has a colour.
// GetThemeDrawingValues is how other code reads it back.
OSStatus SetThemePen(ThemeBrush brush, SInt16, Boolean) {
    gDrawing.pen = brush;
    return noErr;
}

OSStatus SetThemeBackground(ThemeBrush brush, SInt16, Boolean) {
    gDrawing.background = brush;
    return noErr;
}

OSStatus SetThemeTextColor(ThemeTextColor color, SInt16, Boolean) {
    gDrawing.text = color;
    return noErr;
}

Carbon::ThemeDrawingValues Carbon::GetThemeDrawingValues() {
    // Returned by value, so the caller cannot change the shared state through it.
    return gDrawing;
}

// Frames and wells.

namespace {

SInt32 Metric(ThemeMetric metric) {
    // Stays 0 for a metric missing from the table, which would make a frame or rim of no width and
    // not an error.
    SInt32 value = 0;
    GetThemeMetric(metric, &value);
    return value;
}

// Strokes a band of the given width just outside the rectangle.
void StrokeOutside(CGContextRef context, CGRect rect, CGFloat width) {
    CGContextSetLineWidth(context, width);
    // Quartz centres a line on its path, so the path is moved out by half the width: a 3 point
    // band follows a path 1.5 points out and covers 0 to 3 points outside. The line width stays
    // set, so callers save the graphics state around this.
    CGContextStrokeRect(context, CGRectInset(rect, -width / 2, -width / 2));
}

} // namespace

OSStatus HIThemeDrawFocusRect(const CGRect* rect, Boolean hasFocus, CGContextRef context,
                              HIThemeOrientation) {
    if (!rect || !context) {
        return paramErr;
    }
    // Losing the focus draws nothing and is no error. An old ring is not erased here; whoever owns
    // the area has to draw over it.
    if (!hasFocus) {
        return noErr;
    }
    CGContextSaveGState(context);
    Stroke(context, kPalette.focus);
    StrokeOutside(context, *rect, static_cast<CGFloat>(Metric(kThemeMetricFocusRectOutset)));
    CGContextRestoreGState(context);
    return noErr;
}

OSStatus HIThemeDrawFrame(const CGRect* rect, const HIThemeFrameDrawInfo* info,
                          CGContextRef context, HIThemeOrientation orientation) {
    // Only these two kinds of frame are drawn. The pointers are tested first because info is read
    // in the same condition.
    if (!rect || !info || !context ||
        (info->kind != kHIThemeFrameTextFieldSquare && info->kind != kHIThemeFrameListBox)) {
        return paramErr;
    }
    // A pressed control is in an active window too, so it gets the active colours.
    bool active = info->state == kThemeStateActive || info->state == kThemeStatePressed;
    CGContextSaveGState(context);
    if (info->kind == kHIThemeFrameTextFieldSquare) {
        Stroke(context, active ? kPalette.frame : kPalette.frameInactive);
        StrokeOutside(context, *rect,
                      static_cast<CGFloat>(Metric(kThemeMetricEditTextFrameOutset)));
    } else {
        // A list box: a light inner line inside a darker outer one.
        Stroke(context, kPalette.listFrameInner);
        // The inner line covers 0 to 1 point outside the rectangle and the outer one 1 to 2, which
        // together fill the 2 points of kThemeMetricListBoxFrameOutset. A change to one has to be
        // matched in the other.
        StrokeOutside(context, *rect, 1);
        Stroke(context, active ? kPalette.frame : kPalette.frameInactive);
        StrokeOutside(context, CGRectInset(*rect, -1, -1), 1);
    }
    CGContextRestoreGState(context);
    // A focused frame in an inactive state gets no ring. The graphics state is already restored,
    // and HIThemeDrawFocusRect saves its own.
    if (info->isFocused && active) {
        // A text field's ring lies around its frame line; a list box's lies
        // over its two frame lines, so that it stays within the list's
        // focus-ring outset and shows as wide as every other ring.
        CGFloat outset = info->kind == kHIThemeFrameTextFieldSquare
                             ? static_cast<CGFloat>(Metric(kThemeMetricEditTextFrameOutset))
                             : 0;
        // With the present metrics the ring of a text field covers 1 to 4 points outside the
        // rectangle, and that of a list box 0 to 3.
        CGRect ring = CGRectInset(*rect, -outset, -outset);
        return HIThemeDrawFocusRect(&ring, true, context, orientation);
    }
    return noErr;
}

OSStatus HIThemeDrawPaneSplitter(const HIRect* rect, const HIThemeSplitterDrawInfo* info,
                                 CGContextRef context, HIThemeOrientation) {
    if (!rect || !info || !context) {
        return paramErr;
    }
    // Turns a negative width or height into a positive one with the origin moved, so the size
    // tests and the choice of direction below see real lengths.
    CGRect r = CGRectStandardize(*rect);
    if (r.size.width <= 0 || r.size.height <= 0) {
        return noErr;
    }
    bool active = info->state == kThemeStateActive || info->state == kThemeStatePressed;
    // Across a wide rectangle, down a tall one.
    bool across = r.size.width >= r.size.height;
    CGContextSaveGState(context);
    // The groove: a dark line with a light one beside it, in the middle.
    CGFloat middle = std::floor(across ? MidY(r) : MidX(r));
    Fill(context, active ? kPalette.frame : kPalette.frameInactive);
    // The two lines meet at middle, which was rounded down so that they fall on whole coordinates.
    // A splitter at y 0 that is 8 high has middle 4, the dark line from 3 to 4 and the light one
    // from 4 to 5.
    CGContextFillRect(context, across ? CGRectMake(r.origin.x, middle - 1, r.size.width, 1)
                                      : CGRectMake(middle - 1, r.origin.y, 1, r.size.height));
    Fill(context, kPalette.white);
    CGContextFillRect(context, across ? CGRectMake(r.origin.x, middle, r.size.width, 1)
                                      : CGRectMake(middle, r.origin.y, 1, r.size.height));
    // The grip: three dots along the groove at its centre.
    Fill(context, active ? kPalette.arrow : kPalette.arrowDisabled);
    CGFloat centre = std::floor(across ? MidX(r) : MidY(r));
    for (int dot = -1; dot <= 1; ++dot) {
        // Dots 3 points wide at steps of 5 leave gaps of 2: a centre of 50 puts them at 44, 49 and
        // 54. Across the groove they are centred on middle by the offset of 1.5.
        CGFloat along = centre + dot * 5 - 1;
        CGContextFillEllipseInRect(context, across ? CGRectMake(along, middle - 1.5, 3, 3)
                                                   : CGRectMake(middle - 1.5, along, 3, 3));
    }
    CGContextRestoreGState(context);
    return noErr;
}

OSStatus HIThemeDrawGenericWell(const CGRect* rect, const HIThemeButtonDrawInfo* info,
                                CGContextRef context, HIThemeOrientation) {
    if (!rect || !info || !context) {
        return paramErr;
    }
    auto rim = static_cast<CGFloat>(Metric(kThemeMetricImageWellThickness));
    bool active = info->state == kThemeStateActive || info->state == kThemeStatePressed;
    CGContextSaveGState(context);
    // The whole rectangle gets the rim colour first and the inner part is painted over it, so what
    // remains visible is a rim as wide as the metric.
    Fill(context, kPalette.wellRim);
    CGContextFillRect(context, *rect);
    CGRect inner = CGRectInset(*rect, rim, rim);
    // A well no more than twice the rim across, 6 points at present, has no inside; it shows as
    // rim and outer line alone.
    if (!CGRectIsEmpty(inner)) {
        // A well that is switched on looks the same inside as one being pressed.
        Fill(context, info->value == kThemeButtonOn || info->state == kThemeStatePressed
                          ? kPalette.wellPressed
                          : kPalette.white);
        CGContextFillRect(context, inner);
        Stroke(context, active ? kPalette.frame : kPalette.frameInactive);
        CGContextSetLineWidth(context, 1);
        // Half a point outward puts this line in the rim, around the inner part. The outer line
        // further down goes half a point inward, so the well does not draw beyond its rectangle.
        CGContextStrokeRect(context, CGRectInset(inner, -0.5, -0.5));
    }
    Stroke(context, active ? kPalette.frame : kPalette.frameInactive);
    CGContextSetLineWidth(context, 1);
    CGContextStrokeRect(context, CGRectInset(*rect, 0.5, 0.5));
    CGContextRestoreGState(context);
    return noErr;
}

// Tracks.

namespace {

// Where the parts of a track lie, worked out by Layout and shared by drawing, hit testing and live
// values, so that they agree.
struct TrackLayout {
    bool horizontal;
    CGFloat thickness;
    // CGRectNull means that the track lacks the part. It is different from an empty rectangle,
    // which is a part with no length.
    CGRect decrement{CGRectNull}, increment{CGRectNull};
    CGRect track; // where the thumb moves
    CGRect thumb{CGRectNull};
    CGFloat range = 0; // how far the thumb's leading edge moves
};

// Everything public that takes a track comes through here before Layout. Infinite or undefined
// bounds are turned away because they would spread through all the sums there.
bool ValidTrack(const HIThemeTrackDrawInfo* info) {
    return info && info->kind <= kThemeMediumSlider && std::isfinite(info->bounds.origin.x) &&
           std::isfinite(info->bounds.origin.y) && std::isfinite(info->bounds.size.width) &&
           std::isfinite(info->bounds.size.height);
}

bool HasThumb(const HIThemeTrackDrawInfo& info) {
    // Requiring max above min also protects Layout, which divides by their difference after this
    // test. A track that is merely inactive keeps its thumb.
    return info.max > info.min && info.enableState != kThemeTrackNothingToScroll &&
           info.enableState != kThemeTrackDisabled;
}

// Along the track's axis: a rectangle from start, length long.
CGRect Along(const TrackLayout& t, const CGRect& bounds, CGFloat start, CGFloat length) {
    // Across the axis the part takes the full width of the bounds, so Layout can work with a start
    // and a length and need not care about the direction.
    return t.horizontal ? CGRectMake(start, bounds.origin.y, length, bounds.size.height)
                        : CGRectMake(bounds.origin.x, start, bounds.size.width, length);
}

// Works along one axis: arrows first, then the track that is left, then the thumb in it. A
// vertical scroll bar 16 by 200 from y 0 has its track from 0 to 168 and arrows at 168 and 184.
// With values 0 to 100, value 50 and a view size of 25, the thumb is 33.6 long and starts at 67.2.
TrackLayout Layout(const HIThemeTrackDrawInfo& info) {
    CGRect b = CGRectStandardize(info.bounds);
    TrackLayout t;
    // The direction comes from the attribute and not from the shape, so a wide rectangle without
    // it is still laid out as vertical.
    t.horizontal = info.attributes & kThemeTrackHorizontal;
    t.thickness = t.horizontal ? b.size.height : b.size.width;
    CGFloat start = t.horizontal ? b.origin.x : b.origin.y;
    CGFloat length = t.horizontal ? b.size.width : b.size.height;
    bool slider = info.kind == kThemeMediumSlider;
    CGFloat arrows = 0;
    // Both arrows sit together at the far end. They appear only if at least one thickness of track
    // remains beside them: at 16 thick, a length of 48 has arrows and 47 has none, and their
    // rectangles then stay null.
    if (!slider && !(info.attributes & kThemeTrackNoScrollBarArrows) && length >= 3 * t.thickness) {
        arrows = t.thickness;
        t.decrement = Along(t, b, start + length - 2 * arrows, arrows);
        t.increment = Along(t, b, start + length - arrows, arrows);
    }
    CGFloat trackLength = std::max<CGFloat>(0, length - 2 * arrows);
    t.track = Along(t, b, start, trackLength);
    // The track is already filled in, so a caller still gets it when there is no thumb.
    if (!HasThumb(info)) {
        return t;
    }
    // Taken as double because the difference of two SInt32 values can go beyond SInt32.
    double span = static_cast<double>(info.max) - info.min;
    CGFloat thumbLength = 0;
    if (slider) {
        // A slider's thumb is as long as the track is thick, which makes the round thumb a circle,
        // unless the track is shorter than that.
        thumbLength = std::min<CGFloat>(t.thickness, trackLength);
    } else {
        // A negative view size counts as 0, and 0 leads to the shortest thumb.
        double view = std::max<SInt32>(info.trackInfo.scrollbar.viewsize, 0);
        CGFloat minimum =
            info.kind == kThemeSmallScrollBar ? kSmallMinimumThumb : kArrowMinimumThumb;
        // The value range plus one view is taken as the whole content, so the thumb covers the
        // visible share of the track: 25 of 125 on a track of 168 is 33.6.
        thumbLength = view > 0 ? static_cast<CGFloat>(trackLength * view / (span + view)) : 0;
        // The track length is applied last so that it wins over the minimum. On a track of 20 the
        // thumb is 20 long, and the range becomes 0.
        thumbLength = std::min(std::max(thumbLength, minimum), trackLength);
    }
    t.range = trackLength - thumbLength;
    // A value outside min and max puts the thumb at the nearer end and not off the track.
    double value = std::clamp<double>(info.value, info.min, info.max);
    auto offset = static_cast<CGFloat>(t.range * (value - info.min) / span);
    t.thumb = Along(t, b, start + offset, thumbLength);
    return t;
}

// A small triangle pointing the way the arrow scrolls.
void DrawArrowGlyph(CGContextRef context, CGRect box, bool horizontal, bool forward) {
    CGFloat cx = MidX(box), cy = MidY(box);
    // The triangle reaches a quarter of the box's shorter side from the centre each way, so a 16
    // point arrow holds a glyph 8 points across.
    CGFloat s = std::min(box.size.width, box.size.height) / 4;
    CGContextBeginPath(context);
    if (horizontal) {
        // Forward puts the tip at the larger coordinate, to the right here and downward below,
        // where values grow.
        CGFloat tip = forward ? cx + s : cx - s, back = forward ? cx - s : cx + s;
        CGContextMoveToPoint(context, tip, cy);
        CGContextAddLineToPoint(context, back, cy - s);
        CGContextAddLineToPoint(context, back, cy + s);
    } else {
        CGFloat tip = forward ? cy + s : cy - s, back = forward ? cy - s : cy + s;
        CGContextMoveToPoint(context, cx, tip);
        CGContextAddLineToPoint(context, cx - s, back);
        CGContextAddLineToPoint(context, cx + s, back);
    }
    CGContextClosePath(context);
    CGContextFillPath(context);
}

// Uses the fill colour already set in the context, so the caller calls Fill first.
void DrawRoundedRect(CGContextRef context, CGRect r, CGFloat radius) {
    Carbon::Internal::AddRoundedRectPath(context, r, radius);
    CGContextFillPath(context);
}

} // namespace

OSStatus HIThemeGetTrackPartBounds(const HIThemeTrackDrawInfo* info, ControlPartCode part,
                                   CGRect* outBounds) {
    if (!ValidTrack(info) || !outBounds) {
        return paramErr;
    }
    TrackLayout t = Layout(*info);
    // Stays null for a part this track does not have, which the test after the switch reports.
    CGRect r = CGRectNull;
    switch (part) {
    case kControlNoPart:
        r = CGRectStandardize(info->bounds);
        break;
    case kControlUpButtonPart:
        r = t.decrement;
        break;
    case kControlDownButtonPart:
        r = t.increment;
        break;
    case kControlIndicatorPart:
        r = t.thumb;
        break;
    case kControlPageUpPart:
    case kControlPageDownPart:
        // The page parts are what the thumb leaves of the track, so without a thumb there are
        // none. With the thumb from 67.2 to 100.8 on a track of 168, page up is 0 to 67.2 and page
        // down 100.8 to 168. With the thumb at one end, the part there has no length but is still
        // returned.
        if (!CGRectIsNull(t.thumb)) {
            CGFloat trackStart = t.horizontal ? t.track.origin.x : t.track.origin.y;
            CGFloat trackEnd = t.horizontal ? CGRectGetMaxX(t.track) : CGRectGetMaxY(t.track);
            CGFloat thumbStart = t.horizontal ? t.thumb.origin.x : t.thumb.origin.y;
            CGFloat thumbEnd = t.horizontal ? CGRectGetMaxX(t.thumb) : CGRectGetMaxY(t.thumb);
            CGRect b = CGRectStandardize(info->bounds);
            r = part == kControlPageUpPart ? Along(t, b, trackStart, thumbStart - trackStart)
                                           : Along(t, b, thumbEnd, trackEnd - thumbEnd);
        }
        break;
    default:
        return errInvalidPartCode;
    }
    // A part that is absent gets the same error as an unknown part code, and outBounds is left
    // untouched. HIThemeDrawTrack relies on that.
    if (CGRectIsNull(r)) {
        return errInvalidPartCode;
    }
    *outBounds = r;
    return noErr;
}

Boolean HIThemeHitTestTrack(const HIThemeTrackDrawInfo* info, const CGPoint* point,
                            ControlPartCode* outPart) {
    // Set before anything can fail, so the caller has a defined part on every return.
    if (outPart) {
        *outPart = kControlNoPart;
    }
    if (!ValidTrack(info) || !point) {
        return false;
    }
    // The parts lie side by side, and CGRectContainsPoint leaves out the far edges, so a point on
    // a border belongs to one part. The whole bounds are not in the list: the bare track of a
    // scroll bar without a thumb counts as a miss.
    const ControlPartCode parts[] = {kControlIndicatorPart, kControlUpButtonPart,
                                     kControlDownButtonPart, kControlPageUpPart,
                                     kControlPageDownPart};
    for (ControlPartCode part : parts) {
        CGRect r;
        if (HIThemeGetTrackPartBounds(info, part, &r) == noErr && CGRectContainsPoint(r, *point)) {
            if (outPart) {
                *outPart = part;
            }
            return true;
        }
    }
    return false;
}

// The reverse of the thumb placement in Layout: relativePosition is how far the thumb's leading
// edge lies from the start of the track.
OSStatus HIThemeGetTrackLiveValue(const HIThemeTrackDrawInfo* info, CGFloat relativePosition,
                                  SInt32* outValue) {
    if (!ValidTrack(info) || !outValue || !std::isfinite(relativePosition)) {
        return paramErr;
    }
    TrackLayout t = Layout(*info);
    // With no thumb, or one that fills the track, there is nowhere to drag to, and dividing by the
    // range would fail.
    if (CGRectIsNull(t.thumb) || t.range <= 0) {
        *outValue = info->min;
        return noErr;
    }
    // Dragging past either end holds at min or max. On a range of 134.4, position 33.6 is a
    // quarter of the way, which gives 25 for values 0 to 100.
    double fraction = std::clamp<double>(relativePosition / t.range, 0, 1);
    double span = static_cast<double>(info->max) - info->min;
    *outValue = static_cast<SInt32>(std::lround(info->min + fraction * span));
    return noErr;
}

OSStatus HIThemeDrawTrack(const HIThemeTrackDrawInfo* info, const CGRect* ghostRect,
                          CGContextRef context, HIThemeOrientation) {
    if (!ValidTrack(info) || !context) {
        return paramErr;
    }
    TrackLayout t = Layout(*info);
    CGRect b = CGRectStandardize(info->bounds);
    bool enabled = info->enableState == kThemeTrackActive;
    // The kind decides which member of trackInfo is filled in, so the other one must not be read.
    ThemeTrackPressState pressed = info->kind == kThemeMediumSlider
                                       ? info->trackInfo.slider.pressState
                                       : info->trackInfo.scrollbar.pressState;
    CGContextSaveGState(context);
    if (info->kind == kThemeMediumSlider) {
        // A groove along the middle and a round thumb.
        CGFloat groove = 4;
        CGRect line = t.horizontal
                          ? CGRectMake(b.origin.x, MidY(b) - groove / 2, b.size.width, groove)
                          : CGRectMake(MidX(b) - groove / 2, b.origin.y, groove, b.size.height);
        Fill(context, kPalette.trackBorder);
        DrawRoundedRect(context, line, groove / 2);
        if (!CGRectIsNull(t.thumb)) {
            Fill(context, enabled ? kPalette.thumb : kPalette.thumbInactive);
            CGContextFillEllipseInRect(context, CGRectInset(t.thumb, 1, 1));
        }
        // The slider is finished here, so it needs its own restore to match the save above.
        CGContextRestoreGState(context);
        return noErr;
    }
    Fill(context, kPalette.track);
    CGContextFillRect(context, b);
    // The press state is a set of bits, each naming one part. A part that is absent is skipped
    // even if its bit is set.
    auto pressedFill = [&](ThemeTrackPressState bit, CGRect r) {
        if ((pressed & bit) && !CGRectIsNull(r)) {
            Fill(context, kPalette.partPressed);
            CGContextFillRect(context, r);
        }
    };
    // These start null because HIThemeGetTrackPartBounds does not write to them when there is no
    // thumb; pressedFill then passes over them.
    CGRect pageUp = CGRectNull, pageDown = CGRectNull;
    HIThemeGetTrackPartBounds(info, kControlPageUpPart, &pageUp);
    HIThemeGetTrackPartBounds(info, kControlPageDownPart, &pageDown);
    pressedFill(kThemeLeftTrackPressed, pageUp);
    pressedFill(kThemeRightTrackPressed, pageDown);
    // The arrows stand together at the far end, so the decrement arrow is the inside one, next to
    // the track, and the increment arrow the outside one.
    pressedFill(kThemeRightInsideArrowPressed, t.decrement);
    pressedFill(kThemeRightOutsideArrowPressed, t.increment);
    // The lines come after the pressed fills, which cover whole parts and would hide them.
    Stroke(context, kPalette.trackBorder);
    CGContextSetLineWidth(context, 1);
    CGContextStrokeRect(context, CGRectInset(b, 0.5, 0.5));
    for (auto [box, forward] : {std::pair{t.decrement, false}, std::pair{t.increment, true}}) {
        if (CGRectIsNull(box)) {
            continue;
        }
        Stroke(context, kPalette.trackBorder);
        CGContextStrokeRect(context, CGRectInset(box, 0.5, 0.5));
        // The arrows turn pale when there is nothing to scroll as well as when the track is not
        // active.
        Fill(context, enabled && !CGRectIsNull(t.thumb) ? kPalette.arrow : kPalette.arrowDisabled);
        DrawArrowGlyph(context, box, t.horizontal, forward);
    }
    if (!CGRectIsNull(t.thumb) && (info->attributes & kThemeTrackShowThumb)) {
        Fill(context, enabled ? kPalette.thumb : kPalette.thumbInactive);
        // Two points of track show all round the thumb, and the radius is half of what is left: at
        // 16 thick the thumb is drawn 12 wide with a radius of 6, so its ends are half circles.
        DrawRoundedRect(context, CGRectInset(t.thumb, 2, 2), t.thickness / 2 - 2);
    }
    if (ghostRect && !CGRectIsNull(*ghostRect)) {
        // A copy, so that lowering the alpha does not touch the palette. The ghost is drawn last
        // and lets the track and thumb show through.
        Colour ghost = kPalette.thumb;
        ghost.a = 0.4;
        Fill(context, ghost);
        DrawRoundedRect(context, CGRectInset(*ghostRect, 2, 2), t.thickness / 2 - 2);
    }
    CGContextRestoreGState(context);
    return noErr;
}

// The window frame.

CGRect Carbon::Internal::TitleWidgetRect(short titleBarHeight, TitleWidget widget) {
    // Two sizes of title bar share one rule, divided at 22 points. At 22 the widgets are 14
    // across, start 8 in, repeat every 21 and sit 4 from the top; at 16 they are 10 across, start
    // 6 in, repeat every 15 and sit 3 from the top. The result is relative to the bar's corner, so
    // callers add its origin.
    CGFloat size = titleBarHeight >= 22 ? 14 : 10;
    CGFloat first = titleBarHeight >= 22 ? 8 : 6;
    CGFloat step = size + (titleBarHeight >= 22 ? 7 : 5);
    CGFloat top = std::floor((titleBarHeight - size) / 2);
    return CGRectMake(first + step * static_cast<int>(widget), top, size, size);
}

CGRect Carbon::Internal::GrowBoxRect(CGRect content) {
    // Lies inside the content, at the corner with the largest x and y.
    return CGRectMake(CGRectGetMaxX(content) - kGrowBox, CGRectGetMaxY(content) - kGrowBox,
                      kGrowBox, kGrowBox);
}

namespace {

void DrawWidget(CGContextRef context, CGRect r, const Colour& colour, bool active) {
    Fill(context, active ? colour : kPalette.widgetInactive);
    CGContextFillEllipseInRect(context, r);
    Stroke(context, kPalette.widgetRim);
    CGContextSetLineWidth(context, 1);
    CGContextBeginPath(context);
    // Half a point inward keeps the 1 point rim within the widget's own rectangle.
    CGContextAddEllipseInRect(context, CGRectInset(r, 0.5, 0.5));
    CGContextStrokePath(context);
}

} // namespace

OSStatus HIThemeDrawWindowFrame(const CGRect* contentRect, const HIThemeWindowDrawInfo* info,
                                CGContextRef context, HIThemeOrientation, CGRect* outTitleRect) {
    if (!contentRect || !info || !context) {
        return paramErr;
    }
    using Carbon::Internal::TitleWidget;
    CGFloat height = info->titleHeight;
    // The title bar lies above the content, outside its rectangle: content at y 100 with a title
    // height of 22 has its bar from 78 to 100.
    CGRect bar = CGRectMake(contentRect->origin.x, contentRect->origin.y - height,
                            contentRect->size.width, height);
    bool active = info->state == kThemeStateActive;
    CGContextSaveGState(context);
    Fill(context, active ? kPalette.titleBar : kPalette.titleBarInactive);
    CGContextFillRect(context, bar);
    if (active) {
        Fill(context, kPalette.titleBarTop);
        // Painted over the plain bar, so the active title bar has a lighter upper half; an
        // inactive one is a single colour.
        CGContextFillRect(context, CGRectMake(bar.origin.x, bar.origin.y, bar.size.width,
                                              std::floor(height / 2)));
    }
    Fill(context, kPalette.titleBarLine);
    // The last point of the bar's own height, so the line does not run into the content.
    CGContextFillRect(context, CGRectMake(bar.origin.x, CGRectGetMaxY(bar) - 1, bar.size.width, 1));
    auto shortHeight = static_cast<short>(height);
    // Moves to the right edge of each widget as it is drawn and is used for the title below. The
    // table therefore has to list the widgets from left to right. Without widgets it stays at the
    // bar's left edge.
    CGFloat widgetsEnd = bar.origin.x;
    const std::pair<TitleWidget, std::pair<ThemeWindowAttributes, const Colour*>> widgets[] = {
        {TitleWidget::kClose, {kThemeWindowHasCloseBox, &kPalette.closeWidget}},
        {TitleWidget::kCollapse, {kThemeWindowHasCollapseBox, &kPalette.collapseWidget}},
        {TitleWidget::kZoom, {kThemeWindowHasFullZoom, &kPalette.zoomWidget}},
    };
    for (const auto& [widget, what] : widgets) {
        // A widget the window lacks leaves its place empty; the others do not close up, as
        // TitleWidgetRect places each by its own value.
        if (!(info->attributes & what.first)) {
            continue;
        }
        CGRect r = CGRectOffset(Carbon::Internal::TitleWidgetRect(shortHeight, widget),
                                bar.origin.x, bar.origin.y);
        DrawWidget(context, r, *what.second, active);
        // The mark for unsaved changes is a dot in the close box, so a window without that box
        // does not show it. Taking 32 percent off each side leaves 36 percent: about 5 points in a
        // 14 point widget.
        if (widget == TitleWidget::kClose && (info->attributes & kThemeWindowHasDirty)) {
            Fill(context, kPalette.modifiedMark);
            CGContextFillEllipseInRect(context,
                                       CGRectInset(r, r.size.width * 0.32, r.size.height * 0.32));
        }
        widgetsEnd = CGRectGetMaxX(r);
    }
    CGContextRestoreGState(context);
    if (outTitleRect) {
        // Centred across the bar, clear of the widgets on both sides. A
        // title of a known width that would run into the widgets there
        // moves right, away from them, and is shortened only when the
        // whole bar beside them is too narrow.
        CGFloat margin = widgetsEnd - bar.origin.x + 8;
        // The same margin is kept on the right as on the left, which keeps the title centred. The
        // width stops at 0 on a narrow bar.
        CGFloat width = std::max<CGFloat>(0, bar.size.width - 2 * margin);
        CGFloat left = MidX(bar) - width / 2;
        // Take a bar 300 wide at x 0 whose widgets end at 64: the margin is 72 and the title may
        // run from 72 to 292. A title of 200 would be centred at 50, over the widgets, so it moves
        // to 72 at its full width.
        if (info->titleWidth > 0) {
            const CGFloat first = bar.origin.x + margin;
            const CGFloat last = CGRectGetMaxX(bar) - 8;
            width = std::min(std::max<CGFloat>(0, last - first), info->titleWidth);
            left = std::clamp(MidX(bar) - width / 2, first, last - width);
        }
        *outTitleRect = CGRectMake(left, bar.origin.y, width, height);
    }
    return noErr;
}

OSStatus HIThemeDrawGrowBox(const CGPoint* origin, const HIThemeGrowBoxDrawInfo* info,
                            CGContextRef context, HIThemeOrientation) {
    if (!origin || !info || !context) {
        return paramErr;
    }
    CGContextSaveGState(context);
    CGContextSetLineWidth(context, 1);
    // Three slanting lines, each a dark one with a light one a point nearer the corner. The origin
    // is the lower right corner, and d, at 3, 7 and 11, is how far the dark line reaches to the
    // left and up, so all three stay inside the 15 points of kGrowBox.
    for (int i = 1; i <= 3; ++i) {
        CGFloat d = 4.0 * i - 1;
        CGPoint dark[] = {{origin->x - d, origin->y - 1}, {origin->x - 1, origin->y - d}};
        CGPoint light[] = {{origin->x - d + 1, origin->y - 1}, {origin->x - 1, origin->y - d + 1}};
        Stroke(context,
               info->state == kThemeStateActive ? kPalette.growLine : kPalette.frameInactive);
        // The count is of points and not of lines, so 2 draws one segment.
        CGContextStrokeLineSegments(context, dark, 2);
        Stroke(context, kPalette.growLineLight);
        CGContextStrokeLineSegments(context, light, 2);
    }
    CGContextRestoreGState(context);
    return noErr;
}

// Theme text through the installed engine.

namespace {

// Both functions are null until an engine is installed. Each use tests the one it needs, so text
// can be measured by the fallback and is simply not drawn.
Carbon::ThemeTextEngine gTextEngine{nullptr, nullptr};

// The layout for short labels: one line, centred in height and cut at the end. Fields not named
// here are zero. DrawThemeText replaces the kind of cut with the caller's own.
HIThemeTextInfo TextInfo(ThemeFontID font, ThemeDrawState state, HIThemeTextHorizontalFlush flush) {
    HIThemeTextInfo info{};
    info.state = state;
    info.fontID = font;
    info.horizontalFlushness = flush;
    info.verticalFlushness = kHIThemeTextVerticalFlushCenter;
    info.truncationPosition = kHIThemeTextTruncationEnd;
    info.truncationMaxLines = 1;
    return info;
}

} // namespace

void Carbon::SetThemeTextEngine(const ThemeTextEngine& engine) {
    gTextEngine = engine;
}

CGSize Carbon::MeasureThemeText(CFStringRef text, ThemeFontID font) {
    if (!text) {
        return CGSizeMake(0, 0);
    }
    if (gTextEngine.measure) {
        HIThemeTextInfo info = TextInfo(font, kThemeStateActive, kHIThemeTextHorizontalFlushLeft);
        CGFloat width = 0, height = 0, baseline = 0;
        if (gTextEngine.measure(text, 0, &info, &width, &height, &baseline) == noErr) {
            // Rounded up so that a box made from this size is not a fraction too small for the
            // text.
            return CGSizeMake(std::ceil(width), std::ceil(height));
        }
    }
    // Without an engine, or when it fails, the size is 7 points a UTF-16 unit and 16 high: "Open"
    // gives 28 by 16. The result depends only on the length, so layouts made from it are the same
    // each time.
    return CGSizeMake(7 * static_cast<CGFloat>(CFStringGetLength(text)), 16);
}

void Carbon::DrawThemeText(CFStringRef text, CGRect box, ThemeFontID font, ThemeDrawState state,
                           HIThemeTextHorizontalFlush flush, CGContextRef context,
                           HIThemeTextTruncation truncation) {
    if (!text || !context || !gTextEngine.draw || box.size.width <= 0) {
        return;
    }
    // Pressed text sits on a highlight: white.
    HIThemeTextInfo info =
        TextInfo(font, state == kThemeStatePressed ? kThemeStateActive : state, flush);
    info.truncationPosition = truncation;
    CGContextSaveGState(context);
    // The colour goes in through the context's fill: white for pressed, black for active and mid
    // grey for any other state. The engine is told active for pressed text, so the white comes
    // from here alone.
    CGContextSetGrayFillColor(context,
                              state == kThemeStatePressed  ? 1
                              : state == kThemeStateActive ? 0
                                                           : 0.5,
                              1);
    gTextEngine.draw(text, &box, &info, context, kHIThemeOrientationNormal);
    CGContextRestoreGState(context);
}

CGSize Carbon::MeasureThemeTextBox(CFStringRef text, CGFloat width, const HIThemeTextInfo& info) {
    // The engine takes a pointer it may write through, so it works on a copy and the caller's
    // constant info stays as it was.
    HIThemeTextInfo copy = info;
    CGSize size = CGSizeMake(0, 0);
    CGFloat baseline = 0;
    if (Internal::MeasureThemeTextBox(text, width, copy, size, baseline)) {
        return size;
    }
    // The same fallback as in MeasureThemeText, except that null text is 0 wide but still one line
    // high. The length is asked only when there is text, because CFStringGetLength needs a real
    // string.
    return CGSizeMake(text ? 7 * static_cast<CGFloat>(CFStringGetLength(text)) : 0, 16);
}

void Carbon::DrawThemeTextBox(CFStringRef text, CGRect box, const HIThemeTextInfo& info,
                              CGContextRef context) {
    HIThemeTextInfo copy = info;
    Internal::DrawThemeTextBox(text, box, copy, context);
}

// On failure outSize and outBaseline are not written, so a caller must look at the result before
// using them. The info is passed on by reference, so anything the engine writes there reaches the
// caller.
bool Carbon::Internal::MeasureThemeTextBox(CFStringRef text, CGFloat width, HIThemeTextInfo& info,
                                           CGSize& outSize, CGFloat& outBaseline) {
    CGFloat w = 0, h = 0, baseline = 0;
    if (!text || !gTextEngine.measure ||
        gTextEngine.measure(text, width, &info, &w, &h, &baseline) != noErr) {
        return false;
    }
    outSize = CGSizeMake(w, h);
    outBaseline = baseline;
    return true;
}

void Carbon::Internal::DrawThemeTextBox(CFStringRef text, CGRect box, HIThemeTextInfo& info,
                                        CGContextRef context) {
    // Sets no colour and does not save the graphics state, unlike DrawThemeText, so both are up to
    // the caller.
    if (text && context && gTextEngine.draw && box.size.width > 0) {
        gTextEngine.draw(text, &box, &info, context, kHIThemeOrientationNormal);
    }
}

void Carbon::Internal::AddRoundedRectPath(CGContextRef context, CGRect r, CGFloat radius) {
    // Held to half the shorter side so that the arcs of two corners cannot overlap: a 20 by 6
    // rectangle with a radius of 10 gets 3.
    radius = std::min({radius, r.size.width / 2, r.size.height / 2});
    CGFloat minX = CGRectGetMinX(r), maxX = CGRectGetMaxX(r);
    CGFloat minY = CGRectGetMinY(r), maxY = CGRectGetMaxY(r);
    // Drops any path already begun in the context. The new one is left as the current path for the
    // caller to fill, stroke or clip with.
    CGContextBeginPath(context);
    // Starts just past the first corner's arc. Each arc call then adds the straight edge up to its
    // corner as well as the curve, and the fourth one ends where the path began.
    CGContextMoveToPoint(context, minX + radius, minY);
    CGContextAddArcToPoint(context, maxX, minY, maxX, maxY, radius);
    CGContextAddArcToPoint(context, maxX, maxY, minX, maxY, radius);
    CGContextAddArcToPoint(context, minX, maxY, minX, minY, radius);
    CGContextAddArcToPoint(context, minX, minY, maxX, minY, radius);
    CGContextClosePath(context);
}
