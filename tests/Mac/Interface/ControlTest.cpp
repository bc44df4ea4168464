// The control base: alignment in granted space, margin clamping, lazy
// geometry, keys, visibility, part regions, lifetime, coordinates, mouse
// tracking and the geometry dump.
#include "ControlFixture.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Layouts/Geometry.h"
#include "Support/TestData.h"

#include <Carbon/HITheme.h>
#include <Carbon/ThemeCursors.h>
#include <CoreFoundation/CFString.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using MacFramework::BlankControl;
using MacFramework::CarbonEvent;
using MacFramework::Control;
using MacFramework::CustomHIView;
using MacFramework::Geometry;

namespace {

// A control as the parent of one of its own class (which would otherwise
// pick the copy constructor).
Control& Parent(Control& control) {
    return control;
}

// The given size is all that this sets. Baseline and margins keep the values of the Geometry
// constructor, so a test changes just the fields it is about.
Geometry Sized(float width, float height) {
    Geometry g(width, height);
    return g;
}

// The rectangle is in the parent's coordinates, so the positions the tests expect are relative to
// the parent's view and not to the window or the screen.
CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

// Counts its geometry computations and the visibility and key calls.
class Probe : public CustomHIView {
public:
    // The key event is tied to the object through mKeys. As the last member it is made after the
    // counters and destroyed before them, so they exist for as long as it does.
    explicit Probe(Control& parent, UInt64 features = 0)
        : CustomHIView(parent, features)
        , mKeys(*this, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent) {}

    // The count goes up on entry and the base then does the real work, so the probe still gets
    // valid geometry like an ordinary control.
    void ComputeGeometry() override {
        ++mComputations;
        CustomHIView::ComputeGeometry();
    }
    void Shown() override {
        ++mShown;
        CustomHIView::Shown();
    }
    void Hiding() override {
        ++mHiding;
        CustomHIView::Hiding();
    }
    // With the flag off the base isn't asked. The false result stops the key before HandleKeyDown,
    // which the test sees as a text that doesn't grow.
    bool FilterKey(Control& target, std::u16string& text, UInt32& modifiers) override {
        return mLetKeysThrough && CustomHIView::FilterKey(target, text, modifiers);
    }
    // Returning noErr reports the key as handled, so the event ends here. The modifiers are
    // ignored.
    OSStatus HandleKeyDown(EventHandlerCallRef, EventRef, const std::u16string& text,
                           UInt32) override {
        mTyped += text;
        return noErr;
    }
    // Part 3 alone has bounds. For another part eventNotHandledErr must come back, because the
    // part region event is expected to pass that status on to its sender.
    OSStatus GetPartBounds(ControlPartCode part, CGRect& bounds) override {
        if (part != 3) {
            return eventNotHandledErr;
        }
        bounds = CGRectMake(1, 2, 3, 4);
        return noErr;
    }
    // The area is smaller than the view in the mouse tracking test, 10 by 10 in a view of 100 by
    // 100. A point can thus leave the area while it stays inside the view.
    bool GetMouseTrackingBounds(CGRect& bounds) override {
        bounds = CGRectMake(0, 0, 10, 10);
        return true;
    }
    // The points are kept as they arrive, so a test can tell view coordinates from window ones.
    // The base isn't called here, unlike in MouseExited.
    void MouseEntered(const CGPoint& where, UInt32) override { mEntered.push_back(where); }
    void MouseExited() override {
        ++mExited;
        CustomHIView::MouseExited();
    }

    int mComputations = 0;
    int mShown = 0;
    int mHiding = 0;
    bool mLetKeysThrough = true;
    std::u16string mTyped;
    std::vector<CGPoint> mEntered;
    int mExited = 0;

private:
    EventType mKeys;
};

// The span from 10 to 210 is 200 wide and the control 50. Left starts at 10, right at 210 - 50 =
// 160, and centre at 10 + (200 - 50) / 2 = 85. With no alignment bit set the control takes the
// whole 200.
TEST(ControlTest, AlignsInsideGrantedSpace) {
    struct Row {
        const char* name;
        std::uint8_t alignment;
        float x;
        float width;
    };
    const Row rows[] = {
        {"left", Control::kAlignControlLeft, 10, 50},
        {"right", Control::kAlignControlRight, 160, 50},
        {"centre", Control::kAlignControlCenter, 85, 50},
        {"fill", 0, 10, 200},
    };
    ControlFixture fixture;
    for (const Row& row : rows) {
        BlankControl blank(fixture.Root(), Sized(50, 20));
        blank.mAlignment = row.alignment;
        blank.SetHorizontalBoundsUsingAlignment(10, 210);
        EXPECT_EQ(Frame(blank).origin.x, row.x) << row.name;
        EXPECT_EQ(Frame(blank).size.width, row.width) << row.name;
    }
}

// A control aligned on the baseline keeps its own height and is moved so that the two baselines
// meet: 30 - 12 = 18. With kNoBaseline and no alignment bit it fills the span. Bottom alignment
// wins over a given baseline: 100 - 20 = 80.
TEST(ControlTest, AlignsOnTheBaselineOrFills) {
    ControlFixture fixture;
    Geometry g = Sized(50, 20);
    g.mBaseline = 12;
    BlankControl blank(fixture.Root(), g);
    blank.SetVerticalBoundsUsingAlignment(0, 100, 30);
    EXPECT_EQ(Frame(blank).origin.y, 18);
    EXPECT_EQ(Frame(blank).size.height, 20);
    blank.SetVerticalBoundsUsingAlignment(0, 100, Geometry::kNoBaseline);
    EXPECT_EQ(Frame(blank).origin.y, 0);
    EXPECT_EQ(Frame(blank).size.height, 100);
    blank.mAlignment = Control::kAlignControlBottom;
    blank.SetVerticalBoundsUsingAlignment(0, 100, 30);
    EXPECT_EQ(Frame(blank).origin.y, 80);
}

// The full margin is raised to the minimum and cut at 100, but the draw margin is a floor that
// even the cut respects. A full margin of 150 becomes 100 with no draw margin, and 120 with a draw
// margin of 120.
TEST(ControlTest, ClampsFullMarginsBetweenMinimumAndMaximum) {
    struct Row {
        const char* name;
        float draw;
        float full;
        float minimum;
        float expected;
    };
    const Row rows[] = {
        {"kept", 0, 20, 0, 20},
        {"cut to the maximum", 0, 150, 0, 100},
        {"never below the draw margin", 120, 150, 0, 120},
        {"raised to the minimum", 0, 0, 10, 10},
    };
    ControlFixture fixture;
    for (const Row& row : rows) {
        Geometry g = Sized(10, 10);
        // Left and top get the same numbers, so one row checks both axes.
        g.mDrawLeft = g.mDrawTop = row.draw;
        g.mFullLeft = g.mFullTop = row.full;
        BlankControl blank(fixture.Root(), g);
        // The minimum has to be in place before GetGeometry, whose result is expected to be
        // clamped already.
        blank.SetMinimumMargins(row.minimum, row.minimum, 0, 0);
        EXPECT_EQ(blank.GetGeometry().mFullLeft, row.expected) << row.name;
        EXPECT_EQ(blank.GetGeometry().mFullTop, row.expected) << row.name;
    }
}

// Invalidating a child also invalidates its parent, but the computation waits until someone asks
// for the geometry. Ten invalidations therefore cost the parent one computation, and a second
// GetGeometry costs none.
TEST(ControlTest, RecomputesOnceAfterABurstOfInvalidations) {
    ControlFixture fixture;
    Probe parent(fixture.Root());
    Probe child(Parent(parent));
    // Both geometries are made valid first, so that the burst starts from a settled state. The
    // count is read afterwards because these calls may compute too.
    parent.GetGeometry();
    child.GetGeometry();
    int before = parent.mComputations;
    for (int i = 0; i < 10; ++i) {
        child.InvalidateGeometry();
    }
    EXPECT_TRUE(parent.IsGeometryInvalid());
    parent.GetGeometry();
    parent.GetGeometry();
    EXPECT_EQ(parent.mComputations, before + 1);
}

// Both keys answer noErr, whether typed or refused, so the status can't tell them apart. What
// shows the refusal is that mTyped still holds just the "a".
TEST(ControlTest, ARejectedKeyIsConsumed) {
    ControlFixture fixture;
    Probe probe(fixture.Root());
    auto type = [&probe](char16_t c) {
        CarbonEvent event(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        // The size is that of one char16_t, so the event carries a single UTF-16 unit without a
        // terminating zero.
        SetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, sizeof(c), &c);
        return event.SendTo(probe.GetControlRef());
    };
    EXPECT_EQ(type(u'a'), noErr);
    probe.mLetKeysThrough = false;
    EXPECT_EQ(type(u'b'), noErr);
    EXPECT_EQ(probe.mTyped, u"a");
}

// Shown and Hiding report a change of state and not a call. Show on a visible control and the
// second Hide in a row must therefore leave the counters alone.
TEST(ControlTest, ShowAndHideAreIdempotent) {
    ControlFixture fixture;
    Probe probe(fixture.Root());
    probe.Show();
    EXPECT_EQ(probe.mShown, 0); // visible from the start
    probe.Hide();
    probe.Hide();
    EXPECT_EQ(probe.mHiding, 1);
    EXPECT_FALSE(IsControlVisible(probe.GetControlRef()));
    probe.Show();
    probe.Show();
    EXPECT_EQ(probe.mShown, 1);
}

// The accepted event is sent to the field, yet it is the parent whose CommitFieldChanges is
// called, with the field as argument. A disabled field commits nothing, so the list still has one
// entry after the second event.
TEST(ControlTest, AnAcceptedFieldCommitsThroughItsParents) {
    ControlFixture fixture;
    struct Form : Probe {
        using Probe::Probe;
        void CommitFieldChanges(Control* field) override { mCommitted.push_back(field); }
        std::vector<Control*> mCommitted;
    };
    Form form(fixture.Root());
    // Declared after the form, the field is destroyed before its parent.
    Probe field(Parent(form));
    auto accept = [&field]() {
        CarbonEvent accepted(kEventClassTextField, kEventTextAccepted);
        accepted.AddParameter(kEventParamDirectObject, field.GetControlRef());
        return accepted.SendTo(field.GetControlRef());
    };
    EXPECT_EQ(accept(), eventNotHandledErr); // the event goes on
    EXPECT_EQ(form.mCommitted, std::vector<Control*>{&field});
    field.Disable();
    accept();
    EXPECT_EQ(form.mCommitted.size(), 1u);
}

// Setting a size must change three things together: the font in the view's style, the value
// GetSize returns and the theme font ID. The flags are compared for equality, so a style that also
// set a colour or another field would fail.
TEST(ControlTest, TheSizeVariantsSetTheFont) {
    ControlFixture fixture;
    Probe probe(fixture.Root());
    EXPECT_EQ(probe.GetSize(), 0);
    struct Row {
        SInt16 size;
        SInt16 font;
        UInt16 themeFont;
    };
    for (Row row : {Row{1, kControlFontSmallSystemFont, 1}, Row{3, kControlFontMiniSystemFont, 109},
                    Row{2, kControlFontBigSystemFont, 0}}) {
        probe.SetSize(row.size);
        ControlFontStyleRec style{};
        GetControlFontStyle(probe.GetControlRef(), &style);
        EXPECT_EQ(style.flags, kControlUseFontMask);
        EXPECT_EQ(style.font, row.font);
        EXPECT_EQ(probe.GetSize(), row.size);
        EXPECT_EQ(probe.GetThemeFontID(), row.themeFont);
    }
}

TEST(ControlTest, PartRegionsComeFromPartBounds) {
    ControlFixture fixture;
    Probe probe(fixture.Root());
    auto ask = [&probe](ControlPartCode part, HIShapeRef* shape) {
        // The request goes through the real event and not straight to GetPartBounds, so the
        // turning of a rectangle into a shape is tested as well.
        CarbonEvent event(kEventClassControl, kEventControlGetPartRegion);
        SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof(part), &part);
        Boolean prefers = true;
        SetEventParameter(event, kEventParamControlPrefersShape, typeBoolean, sizeof(prefers),
                          &prefers);
        OSStatus status = event.SendTo(probe.GetControlRef());
        *shape = nullptr;
        // An event without a shape leaves the null set just before, and the caller can tell that
        // no region was given.
        GetEventParameter(event, kEventParamShape, typeHIShapeRef, nullptr, sizeof(*shape), nullptr,
                          shape);
        // The event ends with this lambda, and its hold on the shape with it. The extra reference
        // belongs to the caller, which is why the test finishes with HIShapeRelease.
        if (*shape) {
            HIShapeRetain(*shape);
        }
        return status;
    };
    HIShapeRef shape = nullptr;
    EXPECT_EQ(ask(5, &shape), eventNotHandledErr);
    EXPECT_EQ(shape, nullptr);
    // These two are ASSERTs because the lines below use the shape and would fail on a null one.
    ASSERT_EQ(ask(3, &shape), noErr);
    ASSERT_NE(shape, nullptr);
    CGRect bounds;
    HIShapeGetBounds(shape, &bounds);
    EXPECT_TRUE(CGRectEqualToRect(bounds, CGRectMake(1, 2, 3, 4)));
    HIShapeRelease(shape);
}

// Destroying a parent first must cut the child's links to it. The child then has no parent and no
// window, lets keys through with no one above to ask, and can be invalidated without reaching for
// the dead parent.
TEST(ControlTest, AParentDestroyedBeforeItsChildLeavesTheChildWhole) {
    ControlFixture fixture;
    // Held by pointers, so that the test and not the scope decides the order of destruction.
    auto parent = std::make_unique<Probe>(fixture.Root());
    auto child = std::make_unique<Probe>(Parent(*parent));
    child->SetHorizontalBoundsUsingAlignment(5, 25);
    parent.reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetWindow(), nullptr);
    UInt32 modifiers = 0;
    std::u16string key = u"x";
    EXPECT_TRUE(child->FilterKey(*child, key, modifiers));
    // The width set before the parent went away, 25 - 5 = 20, is still there.
    EXPECT_EQ(Frame(*child).size.width, 20); // the view lives on with its object
    child->InvalidateGeometry();
    // Destroyed explicitly while the fixture still lives, so that taking down an orphan is part of
    // the test.
    child.reset();
}

// A QuickDraw Point holds 16-bit integers. Values outside -32768 to 32767 stop at the nearer
// limit, NaN becomes 0, and the rest are rounded to the nearest: 10.6 gives 11 and 20.4 gives 20.
TEST(ControlTest, QuickDrawConversionsClampBrokenCoordinates) {
    struct Row {
        const char* name;
        CGFloat x;
        CGFloat y;
        short h;
        short v;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"NaN", nan, nan, 0, 0},
        {"huge", 1e12, -1e12, 32767, -32768},
        {"rounded", 10.6, 20.4, 11, 20},
    };
    ControlFixture fixture;
    Probe probe(fixture.Root());
    for (const Row& row : rows) {
        // Starts at 1 and not 0, so a conversion that wrote nothing couldn't pass the NaN row.
        Point out{1, 1};
        probe.ViewToWindowContentCoordinates(CGPointMake(row.x, row.y), out);
        EXPECT_EQ(out.h, row.h) << row.name;
        EXPECT_EQ(out.v, row.v) << row.name;
    }
}

// DrawingState works by scope: its constructor puts the theme's drawing state to normal and its
// destructor brings back what was there. The pen set inside the block is dropped, and the one set
// before it returns.
TEST(ControlTest, DrawsInANormalThemeStateAndReadsTheThemesMetrics) {
    SetThemePen(kThemeBrushFocusHighlight, 32, true);
    {
        Control::DrawingState state;
        EXPECT_NE(Carbon::GetThemeDrawingValues().pen, kThemeBrushFocusHighlight);
        SetThemePen(kThemeBrushDragHilite, 32, true);
    }
    EXPECT_EQ(Carbon::GetThemeDrawingValues().pen, kThemeBrushFocusHighlight);
    // The restored focus pen is cleared here so that it doesn't stay set for later drawing in the
    // same process.
    NormalizeThemeDrawingState();
    EXPECT_EQ(Control::GetMetric(kThemeMetricSmallScrollBarWidth, 0), 11);
    EXPECT_EQ(Control::GetMetric(9999, 42), 42); // one the theme has not
}

TEST(ControlTest, TracksTheMouseInViewCoordinates) {
    ControlFixture fixture;
    Probe probe(fixture.Root());
    // The view is moved away from its parent's corner, so that (3, 4) in the view differs from
    // (53, 44) in the parent and a missing conversion would show.
    probe.SetBounds(CGRectMake(50, 40, 100, 100));
    probe.EnableMouseTracking();
    fixture.MoveMouse(probe.GetControlRef(), CGPointMake(3, 4));
    ASSERT_EQ(probe.mEntered.size(), 1u);
    EXPECT_EQ(probe.mEntered[0].x, 3);
    EXPECT_EQ(probe.mEntered[0].y, 4);
    fixture.MoveMouse(probe.GetControlRef(), CGPointMake(30, 4)); // outside the 10 by 10
    EXPECT_EQ(probe.mExited, 1);
    // By now the pointer has left the area, and MouseExited has passed through the base.
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor);
    // Hidden, the area tracks nothing.
    probe.Hide();
    fixture.MoveMouse(probe.GetControlRef(), CGPointMake(3, 4));
    EXPECT_EQ(probe.mEntered.size(), 1u);
}

// The inner probe doesn't register for the wheel, so the event sent over it has to climb to the
// outer one. The point (5, 5) of the inner view is (15, 15) in the outer.
TEST(ControlTest, TheWheelGoesUpFromTheViewUnderTheMouse) {
    ControlFixture fixture;
    struct Wheeled : Probe {
        explicit Wheeled(Control& parent)
            : Probe(parent)
            , mWheel(*this, kEventClassMouse, kEventMouseWheelMoved) {}
        // Mouse events end here with noErr. Others must go on to Probe, or its key and control
        // handling would be lost.
        OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override {
            if (GetEventClass(event) == kEventClassMouse) {
                ++mWheels;
                return noErr;
            }
            return Probe::HandleEvent(callRef, event);
        }
        EventType mWheel;
        int mWheels = 0;
    };
    Wheeled outer(fixture.Root());
    outer.SetBounds(CGRectMake(0, 0, 200, 200));
    Probe inner(Parent(outer));
    inner.SetBounds(CGRectMake(10, 10, 50, 50));
    EXPECT_EQ(fixture.Wheel(inner.GetControlRef(), CGPointMake(5, 5), -1), noErr);
    EXPECT_EQ(outer.mWheels, 1);
}

// Read as binary so that the comparison is byte for byte. A file that can't be opened gives an
// empty string, which then fails against the text.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares with a golden file; MERROW_REGENERATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& text, const char* name) {
    const std::string path = TestDataPath(name).string();
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        // The stream is a temporary, closed at the end of this statement, so the read below sees
        // the complete file. Only the presence of the variable counts, not its value.
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EQ(text, Contents(path)) << "golden file " << path;
}

TEST(ControlTest, DumpsTheGeometryOfASubtree) {
    ControlFixture fixture;
    Probe parent(fixture.Root());
    Geometry g = Sized(40, 12);
    // Four different numbers, so that swapped sides would show in the dump.
    g.IncreaseDrawMargins(1, 2, 3, 4);
    BlankControl blank(parent, g);
    Probe probe(Parent(parent));
    SetControlTitleWithCFString(probe.GetControlRef(), CFSTR("Probe"));
    parent.SetBounds(CGRectMake(10, 20, 120, 80));
    blank.SetBoundsUsingAlignment(CGRectMake(4, 4, 40, 12));
    probe.SetBoundsUsingAlignment(CGRectMake(4, 30, 64, 40));
    // The geometry is brought up to date before it is written out.
    parent.GetGeometry();
    VantXML::StringOutputStream output;
    {
        // The writer's block ends before the text is read, so whatever it does on destruction has
        // reached the output by then.
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        writer.StartDocument("1.0", "UTF-8", "no");
        parent.DumpGeometry(writer);
    }
    ExpectGolden(output.GetText(), "ControlGeometry.xml");
}

} // namespace
