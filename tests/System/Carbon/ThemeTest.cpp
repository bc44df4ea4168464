// The theme's table and geometry: metrics, brushes, the drawing state, and
// where a scroll bar's parts lie and what its thumb is worth.
#include <Carbon/Controls.h>
#include <Carbon/HITheme.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Ten metrics are pinned to exact numbers and three more only have to be positive, so those three
// can be tuned in the table without touching this test. An id the table lacks and a null result
// pointer must both give paramErr.
TEST(Theme, MetricsComeFromTheTable) {
    const std::pair<ThemeMetric, SInt32> rows[] = {
        {kThemeMetricScrollBarWidth, 16},     {kThemeMetricSmallScrollBarWidth, 11},
        {kThemeMetricEditTextWhitespace, 2},  {kThemeMetricEditTextFrameOutset, 1},
        {kThemeMetricListBoxFrameOutset, 2},  {kThemeMetricFocusRectOutset, 3},
        {kThemeMetricImageWellThickness, 3},  {kThemeMetricListHeaderHeight, 16},
        {kThemeMetricLittleArrowsHeight, 23}, {kThemeMetricLittleArrowsWidth, 13},
    };
    for (auto [metric, expected] : rows) {
        // Starts at -1, which no row expects, so a call that returned noErr without writing a
        // value would still fail the comparison.
        SInt32 value = -1;
        EXPECT_EQ(GetThemeMetric(metric, &value), noErr) << metric;
        EXPECT_EQ(value, expected) << metric;
    }
    for (ThemeMetric metric : {kThemeMetricLargeTabCapsWidth, kThemeMetricSmallTabCapsWidth,
                               kThemeMetricHSliderHeight}) {
        // Zero here plays the same part: an unwritten result cannot pass the greater-than-zero
        // check.
        SInt32 value = 0;
        EXPECT_EQ(GetThemeMetric(metric, &value), noErr) << metric;
        EXPECT_GT(value, 0) << metric;
    }
    SInt32 value = 0;
    EXPECT_EQ(GetThemeMetric(9999, &value), paramErr);
    EXPECT_EQ(GetThemeMetric(kThemeMetricScrollBarWidth, nullptr), paramErr);
}

TEST(Theme, DragHiliteBrushAndUnknownBrushes) {
    RGBColor colour{};
    // Asserted rather than expected, because after a failure the zeroed colour would make the
    // comparison of blue with red meaningless.
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushDragHilite, 32, true, &colour), noErr);
    EXPECT_GT(colour.blue, colour.red); // a blue
    EXPECT_EQ(GetThemeBrushAsColor(999, 32, true, &colour), paramErr);
    CGContextRef context = Carbon::CreateRecordingContext(10, 10);
    EXPECT_EQ(HIThemeSetStroke(kThemeBrushDragHilite, nullptr, context, 0), noErr);
    // The colour is looked for in the recording of a stroked rectangle, since the recording writes
    // a stroke's colour together with its path.
    CGContextStrokeRect(context, CGRectMake(1, 1, 4, 4));
    EXPECT_NE(std::string(Carbon::GetRecording(context)).find("rgba(0.25,0.45,0.85,1)"),
              std::string::npos)
        << Carbon::GetRecording(context);
    CGContextRelease(context);
}

TEST(Theme, TheHighlightBrushIsALightBlueThatTextReadsOn) {
    RGBColor colour{};
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 24, true, &colour), noErr);
    EXPECT_GT(colour.blue, colour.red);
    // 0x8000 is about half of the 16-bit channel range. Blue has just been shown to exceed red, so
    // this bound holds for both; green is not checked.
    EXPECT_GT(colour.red, 0x8000) << "light enough for black text";
}

TEST(Theme, TextColoursFollowWhatTheTextIsFor) {
    // The first three are the greys a text colour may resolve to. kNone marks an id that must be
    // refused.
    enum Ink { kBlack, kGrey, kWhite, kNone };
    const std::pair<ThemeTextColor, Ink> rows[] = {
        {kThemeTextColorBlack, kBlack},
        {kThemeTextColorWhite, kWhite},
        {kThemeTextColorDialogActive, kBlack},
        {kThemeTextColorDialogInactive, kGrey},
        {kThemeTextColorPushButtonPressed, kBlack},
        {kThemeTextColorBevelButtonPressed, kBlack},
        {kThemeTextColorPopupButtonActive, kBlack},
        {kThemeTextColorPopupButtonInactive, kGrey},
        {kThemeTextColorPopupButtonPressed, kBlack},
        {kThemeTextColorListView, kBlack},
        {kThemeTextColorRootMenuSelected, kWhite},
        {kThemeTextColorRootMenuDisabled, kGrey},
        {kThemeTextColorMenuItemSelected, kWhite},
        {kThemeTextColorMenuItemDisabled, kGrey},
        {kThemeTextColorTabNonFrontActive, kBlack},
        {kThemeTextColorTabFrontInactive, kGrey},
        {kThemeTextColorIconLabelSelected, kWhite},
        {kThemeTextColorBevelButtonStickyInactive, kGrey},
        {kThemeTextColorNotification, kBlack},
        {kThemeTextColorSystemDetail, kGrey},
        {0, kNone},
        {49, kNone},
        {-3, kNone},
    };
    for (auto [id, ink] : rows) {
        // Unequal starting channels make an untouched colour recognisable: a refused id must leave
        // red at 1, and an accepted one must overwrite all three with the same number.
        RGBColor colour{1, 2, 3};
        OSStatus status = GetThemeTextColor(id, 32, true, &colour);
        if (ink == kNone) {
            EXPECT_EQ(status, paramErr) << id;
            EXPECT_EQ(colour.red, 1) << id << ": left as it was";
            continue;
        }
        ASSERT_EQ(status, noErr) << id;
        // The channels run to 0xFFFF, so grey is half of that rounded down: 65535 / 2 gives 32767,
        // or 0x7FFF. Equal numbers in red, green and blue mean that no row may carry a tint.
        unsigned short expected = ink == kBlack ? 0 : ink == kGrey ? 0x7FFF : 0xFFFF;
        EXPECT_EQ(colour.red, expected) << id;
        EXPECT_EQ(colour.green, expected) << id;
        EXPECT_EQ(colour.blue, expected) << id;
    }
    EXPECT_EQ(GetThemeTextColor(kThemeTextColorBlack, 32, true, nullptr), paramErr);
}

// The order matters: pen and text colour are first set to values that differ from the normal ones,
// then saved, then normalized. Otherwise the restore at the end could do nothing and still pass.
TEST(Theme, DrawingStateSavesNormalizesAndRestores) {
    SetThemePen(kThemeBrushDragHilite, 32, true);
    SetThemeTextColor(kThemeTextColorWhite, 32, true);
    ThemeDrawingState saved = nullptr;
    ASSERT_EQ(GetThemeDrawingState(&saved), noErr);
    ASSERT_EQ(NormalizeThemeDrawingState(), noErr);
    // Normalizing leaves the pen at -1, which is no brush set here, and the text black.
    EXPECT_EQ(Carbon::GetThemeDrawingValues().pen, -1);
    EXPECT_EQ(Carbon::GetThemeDrawingValues().text, kThemeTextColorBlack);
    // The true asks for the saved state to be disposed of along with the restore, so saved must
    // not be used again after this call.
    ASSERT_EQ(SetThemeDrawingState(saved, true), noErr);
    EXPECT_EQ(Carbon::GetThemeDrawingValues().pen, kThemeBrushDragHilite);
    EXPECT_EQ(Carbon::GetThemeDrawingValues().text, kThemeTextColorWhite);
    EXPECT_EQ(SetThemeDrawingState(nullptr, true), paramErr);
    // The drawing state outlives the test, so it is put back to normal for whatever runs next in
    // the process.
    NormalizeThemeDrawingState();
}

// A text box goes through the installed engine with its wrap width and the
// caller's truncation and line limit; without one it has a fixed measure.
TEST(Theme, TextBoxesGoThroughTheInstalledEngine) {
    // Static because the engine's callback captures nothing: a lambda with captures does not
    // convert to a plain function pointer, so what it saw has to be left where both it and the
    // test can reach it.
    static CGFloat sWidth = 0;
    static HIThemeTextInfo sInfo{};
    Carbon::ThemeTextEngine engine{
        [](CFTypeRef, CGFloat width, HIThemeTextInfo* info, CGFloat* w, CGFloat* h, CGFloat*) {
            sWidth = width;
            sInfo = *info;
            *w = 40;
            *h = 11 * CGFloat(info->truncationMaxLines);
            return OSStatus(noErr);
        },
        nullptr};
    Carbon::SetThemeTextEngine(engine);
    HIThemeTextInfo info{0, kThemeStateActive, 109, 0, 0, 0, kHIThemeTextTruncationEnd, 2, false};
    const CGSize size = Carbon::MeasureThemeTextBox(CFSTR("abc"), 55, info);
    EXPECT_EQ(size.width, 40);
    // The callback answers 11 for each allowed line, so 22 shows that the limit of 2 reached it
    // through the info.
    EXPECT_EQ(size.height, 22);
    EXPECT_EQ(sWidth, 55);
    EXPECT_EQ(sInfo.fontID, 109);
    EXPECT_EQ(sInfo.truncationPosition, kHIThemeTextTruncationEnd);
    // The engine is held outside the test, so it must be taken out again or later measurements
    // would still land in the callback above. It also sets up the second case: 21 by 16 cannot
    // come from the callback, which would answer 40 by 22.
    Carbon::SetThemeTextEngine(Carbon::ThemeTextEngine{nullptr, nullptr});
    const CGSize fixed = Carbon::MeasureThemeTextBox(CFSTR("abc"), 55, info);
    EXPECT_EQ(fixed.width, 21);
    EXPECT_EQ(fixed.height, 16);
}

// Builds an active bar 16 wide and 200 long that starts at the origin with a minimum of 0. No
// horizontal attribute is set, so the parts are laid out along y.
HIThemeTrackDrawInfo ScrollBar(SInt32 value, SInt32 max, SInt32 viewSize) {
    HIThemeTrackDrawInfo info{};
    info.kind = kThemeMediumScrollBar;
    info.bounds = CGRectMake(0, 0, 16, 200);
    info.min = 0;
    info.max = max;
    info.value = value;
    info.attributes = kThemeTrackShowThumb;
    info.enableState = kThemeTrackActive;
    info.trackInfo.scrollbar.viewsize = viewSize;
    return info;
}

// Writes a part as its start and length along y, cut to whole points: "84+84" begins at 84 and
// ends at 168. A part without bounds gives "none", and the rectangle is read only after noErr
// because it starts uninitialised.
std::string Part(const HIThemeTrackDrawInfo& info, ControlPartCode part) {
    CGRect r;
    if (HIThemeGetTrackPartBounds(&info, part, &r) != noErr) {
        return "none";
    }
    return std::to_string(int(r.origin.y)) + "+" + std::to_string(int(r.size.height));
}

TEST(Theme, ScrollBarPartsAndThumbValue) {
    // A vertical bar 200 long: the track 168, the arrows together at the end.
    struct Row {
        const char* name;
        SInt32 value, max, viewSize;
        const char* thumb;
        const char* pageUp;
        const char* pageDown;
    };
    // The rows fit a thumb of track * view / (range + view): 168 * 100 / 200 = 84. Its start is
    // the free track times value / max. For the long document the share is below one point, so the
    // thumb is held at 32, and half of the remaining 136 puts it at 68. A page part with no room
    // keeps bounds of length 0, unlike "none" when there is nothing to scroll.
    const Row rows[] = {
        {"half the content shown, at the top", 0, 100, 100, "0+84", "0+0", "84+84"},
        {"at the end", 100, 100, 100, "84+84", "0+84", "168+0"},
        {"a long document: the smallest thumb", 5000, 10000, 1, "68+32", "0+68", "100+68"},
        {"a value past the end", 300, 100, 100, "84+84", "0+84", "168+0"},
        {"nothing to scroll: no thumb", 0, 0, 100, "none", "none", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HIThemeTrackDrawInfo info = ScrollBar(row.value, row.max, row.viewSize);
        EXPECT_EQ(Part(info, kControlIndicatorPart), row.thumb);
        EXPECT_EQ(Part(info, kControlPageUpPart), row.pageUp);
        EXPECT_EQ(Part(info, kControlPageDownPart), row.pageDown);
        // The arrows keep their places in every row, even without a thumb: 200 less two buttons of
        // 16 leaves the track 168, and they follow at 168 and 184.
        EXPECT_EQ(Part(info, kControlUpButtonPart), "168+16");
        EXPECT_EQ(Part(info, kControlDownButtonPart), "184+16");
    }

    HIThemeTrackDrawInfo info = ScrollBar(0, 100, 100);
    ControlPartCode part = kControlNoPart;
    // With the value at 0 the thumb covers 0 to 84 and the page-down part 84 to 168, so y 10, 100,
    // 170 and 190 fall in four different parts. The x of 8 is the middle of the bar.
    CGPoint points[] = {{8, 10}, {8, 100}, {8, 170}, {8, 190}};
    ControlPartCode expected[] = {kControlIndicatorPart, kControlPageDownPart, kControlUpButtonPart,
                                  kControlDownButtonPart};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(HIThemeHitTestTrack(&info, &points[i], &part));
        EXPECT_EQ(part, expected[i]);
    }
    CGPoint outside{30, 10};
    EXPECT_FALSE(HIThemeHitTestTrack(&info, &outside, &part));

    // The thumb's leading edge moves over 84 points for the values 0..100.
    SInt32 value = -1;
    // Position 42 is half of the 84 points and gives 50. Positions before or beyond the travel are
    // pinned to 0 and 100 instead of failing.
    const std::pair<CGFloat, SInt32> live[] = {{0, 0}, {42, 50}, {84, 100}, {-10, 0}, {500, 100}};
    for (auto [position, v] : live) {
        ASSERT_EQ(HIThemeGetTrackLiveValue(&info, position, &value), noErr);
        EXPECT_EQ(value, v) << position;
    }
    // NaN compares false with both limits, so pinning alone would not catch it; it has to be
    // refused.
    EXPECT_EQ(HIThemeGetTrackLiveValue(&info, std::nan(""), &value), paramErr);
}

TEST(Theme, FramesDrawOutsideTheirRectangle) {
    CGContextRef context = Carbon::CreateRecordingContext(100, 100);
    // A stroke is centred on its path. The frame's line at 9.5 covers 9 to 10 and so ends at the
    // rectangle's edge; the ring's line at 7.5, 3 wide, covers 6 to 9 and meets the frame without
    // overlapping it.
    CGRect rect = CGRectMake(10, 10, 50, 20);
    HIThemeFrameDrawInfo field{0, kHIThemeFrameTextFieldSquare, kThemeStateActive, true};
    ASSERT_EQ(HIThemeDrawFrame(&rect, &field, context, 0), noErr);
    std::string drawn = Carbon::GetRecording(context);
    // The one-point frame just outside, then the three-point focus ring
    // outside the frame.
    EXPECT_NE(drawn.find("stroke width 1 rgba(0.56,0.56,0.56,1) M 9.5,9.5"), std::string::npos)
        << drawn;
    EXPECT_NE(drawn.find("stroke width 3 rgba(0.35,0.55,0.9,0.85) M 7.5,7.5"), std::string::npos)
        << drawn;
    HIThemeFrameDrawInfo bad{0, 7, kThemeStateActive, false};
    EXPECT_EQ(HIThemeDrawFrame(&rect, &bad, context, 0), paramErr);
    CGContextRelease(context);
}

TEST(Theme, WellsHaveARimAsThickAsTheMetricAndShowTheirValue) {
    for (ThemeButtonValue value : {kThemeButtonOff, kThemeButtonOn}) {
        CGContextRef context = Carbon::CreateRecordingContext(100, 100);
        CGRect rect = CGRectMake(10, 10, 40, 30);
        HIThemeButtonDrawInfo info{0, kThemeStateActive, 0, value, 0};
        ASSERT_EQ(HIThemeDrawGenericWell(&rect, &info, context, 0), noErr);
        std::string drawn = Carbon::GetRecording(context);
        // The inside starts 3 in from every edge: white when off, grey when on.
        std::string inside = value == kThemeButtonOn ? "fill nonzero rgba(0.78,0.78,0.78,1)"
                                                     : "fill nonzero rgba(1,1,1,1)";
        // The corners follow from the rectangle: 10 + 3 = 13 on the left and top, 10 + 40 - 3 = 47
        // on the right, 10 + 30 - 3 = 37 at the bottom.
        EXPECT_NE(drawn.find(inside + " M 13,13 L 47,13 L 47,37 L 13,37 Z"), std::string::npos)
            << drawn;
        CGContextRelease(context);
    }
}

TEST(Theme, ASmallBevelButtonGivesTheLabelRectangleInsideItsRim) {
    struct Row {
        const char* name;
        ThemeDrawState state;
        ThemeButtonValue value;
        // Whether the darker grey face is expected. Being pressed and being on both call for it,
        // though they arrive through different fields of the draw info.
        bool heldDown;
    };
    const Row rows[] = {
        {"active", kThemeStateActive, kThemeButtonOff, false},
        {"pressed", kThemeStatePressed, kThemeButtonOff, true},
        {"on", kThemeStateActive, kThemeButtonOn, true},
    };
    for (const Row& row : rows) {
        CGContextRef context = Carbon::CreateRecordingContext(100, 100);
        HIRect bounds = CGRectMake(10, 20, 13, 14);
        HIThemeButtonDrawInfo info{0, row.state, kThemeSmallBevelButton, row.value, 0};
        HIRect label = CGRectNull;
        ASSERT_EQ(HIThemeDrawButton(&bounds, &info, context, 0, &label), noErr) << row.name;
        // The rim takes 2 from each side: 13 by 14 at (10, 20) leaves 9 by 10 at (12, 22). The
        // label starts as the null rectangle, so an unwritten one cannot match.
        EXPECT_TRUE(CGRectEqualToRect(label, CGRectMake(12, 22, 9, 10))) << row.name;
        std::string drawn = Carbon::GetRecording(context);
        // Compared as a truth value, so the grey must be absent from the plain active button as
        // well as present in the other two.
        EXPECT_EQ(drawn.find("rgba(0.78,0.78,0.78,1)") != std::string::npos, row.heldDown)
            << row.name << ": " << drawn;
        CGContextRelease(context);
    }
    CGContextRef context = Carbon::CreateRecordingContext(100, 100);
    HIRect bounds = CGRectMake(0, 0, 20, 20);
    HIThemeButtonDrawInfo push{0, kThemeStateActive, 0, kThemeButtonOff, 0};
    // A refused button must also leave the context untouched, hence the empty recording checked
    // next.
    EXPECT_EQ(HIThemeDrawButton(&bounds, &push, context, 0, nullptr), paramErr);
    EXPECT_EQ(std::string(Carbon::GetRecording(context)), "");
    CGContextRelease(context);
}

// Each expected path names the tip first and then the two ends of the base. The tip lies halfway
// along its side: for the left arrow, y is 20 + 7 / 2 = 23.5. Active and pressed arrows share the
// dark grey, inactive and unavailable ones the light grey.
TEST(Theme, PopupArrowsFillTheirBoundsPointingTheWayAsked) {
    struct Row {
        ThemeArrowOrientation orientation;
        ThemeDrawState state;
        CGRect bounds;
        const char* path;
    };
    // A 7-point arrow: 4 by 7 pointing sideways, 7 by 4 up or down.
    const Row rows[] = {
        {kThemeArrowLeft, kThemeStateActive, CGRectMake(10, 20, 4, 7),
         "rgba(0.2,0.2,0.2,1) M 10,23.5 L 14,20 L 14,27 Z"},
        {kThemeArrowRight, kThemeStatePressed, CGRectMake(10, 20, 4, 7),
         "rgba(0.2,0.2,0.2,1) M 14,23.5 L 10,20 L 10,27 Z"},
        {kThemeArrowDown, kThemeStateInactive, CGRectMake(0, 0, 7, 4),
         "rgba(0.65,0.65,0.65,1) M 3.5,4 L 0,0 L 7,0 Z"},
        {kThemeArrowUp, kThemeStateUnavailable, CGRectMake(0, 0, 7, 4),
         "rgba(0.65,0.65,0.65,1) M 3.5,0 L 0,4 L 7,4 Z"},
    };
    for (const Row& row : rows) {
        CGContextRef context = Carbon::CreateRecordingContext(100, 100);
        HIThemePopupArrowDrawInfo info{0, row.state, row.orientation, kThemeArrow7pt};
        ASSERT_EQ(HIThemeDrawPopupArrow(&row.bounds, &info, context, 0), noErr);
        std::string drawn = Carbon::GetRecording(context);
        EXPECT_NE(drawn.find(row.path), std::string::npos) << row.orientation << ": " << drawn;
        CGContextRelease(context);
    }
    CGContextRef context = Carbon::CreateRecordingContext(10, 10);
    HIRect bounds = CGRectMake(0, 0, 4, 7);
    // The bounds, state and size are ones accepted above, which leaves the orientation of 4 as the
    // reason for paramErr.
    HIThemePopupArrowDrawInfo sideways{0, kThemeStateActive, 4, kThemeArrow7pt};
    EXPECT_EQ(HIThemeDrawPopupArrow(&bounds, &sideways, context, 0), paramErr);
    CGContextRelease(context);
}

} // namespace
