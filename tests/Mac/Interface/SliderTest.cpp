// The slider (its width held to 200, its commands while dragged and when
// released) and the range slider (the label's choice of name, the fuzzy
// number, empty ranges and short name lists).
#include "ControlFixture.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/RangeSlider.h"
#include "Interface/Controls/Slider.h"

#include "Platform/String.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

// Two different codes, so that Owner::Count can tell the command of the release from those sent
// during the drag.
constexpr UInt32 kReleased = 'rels';
constexpr UInt32 kMoving = 'movg';

// The owner: a view that hears the commands its subviews do not take.
class Owner : public BlankControl {
public:
    explicit Owner(Control& parent)
        : BlankControl(parent, Geometry(300, 100)) {
        SetBounds(CGRectMake(0, 0, 300, 100));
    }
    // Returning noErr marks the command as handled, so it travels no further up from the owner.
    OSStatus ProcessCommand(const HICommand& command, UInt32) override {
        mSeen.push_back(command.commandID);
        return noErr;
    }
    int Count(UInt32 command) const {
        return static_cast<int>(std::count(mSeen.begin(), mSeen.end(), command));
    }
    std::vector<UInt32> mSeen;
};

// The bounds are relative to the parent, so the expected numbers below do not depend on where the
// parent lies in the window.
CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

// The range slider's label is text: it needs the fonts, pinned.
class RangeSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This runs ahead of each test body, so both applications exist before a RangeSlider with
        // its label is made.
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
    }
};

TEST(SliderTest, NeverWiderThan200AndCentredInAWiderSpan) {
    ControlFixture fixture;
    Slider slider(fixture.Root(), kReleased, 0);
    const Geometry& g = slider.GetGeometry();
    EXPECT_EQ(g.mIdealHeight, 15);
    EXPECT_EQ(g.mMaxWidth, 200);
    EXPECT_EQ(g.mFullLeft, 8);
    // The span is 100 wider than the slider may be. Half of that goes to each side, which gives 50
    // to 250.
    slider.SetHorizontalFrame(0, 300);
    EXPECT_EQ(CGRectGetMinX(Frame(slider)), 50);
    EXPECT_EQ(CGRectGetMaxX(Frame(slider)), 250);
    // A span under 200 is taken whole, with nothing left over to centre in.
    slider.SetHorizontalFrame(0, 150);
    EXPECT_EQ(CGRectGetMinX(Frame(slider)), 0);
    EXPECT_EQ(CGRectGetMaxX(Frame(slider)), 150);
}

TEST(SliderTest, DraggingSendsTheTrackingCommandAndTheReleaseItsOwn) {
    // A tracking command of 0 asks for no command during the drag; the release is reported in both
    // cases.
    for (UInt32 tracking : {UInt32{0}, kMoving}) {
        ControlFixture fixture;
        Owner owner(fixture.Root());
        Slider slider(owner, kReleased, tracking);
        slider.SetBounds(CGRectMake(0, 0, 200, 15));
        // The press is near the left end, followed by two moves and the release. The last point,
        // 120 of 200, is past the middle, hence a value over 50.
        fixture.Drag(slider.GetControlRef(), CGPointMake(7, 7),
                     {CGPointMake(60, 7), CGPointMake(120, 7)});
        EXPECT_GT(GetControl32BitValue(slider.GetControlRef()), 50);
        EXPECT_EQ(owner.Count(kReleased), 1) << tracking;
        // One command for each of the two moves. The release adds none here, as it is counted
        // under its own code.
        EXPECT_EQ(owner.Count(kMoving), tracking == 0 ? 0 : 2) << tracking;
    }
}

TEST_F(RangeSliderTest, TheLabelShowsTheNameForTheValue) {
    struct Row {
        std::vector<const char*> names;
        SInt32 value;
        const char* shown;
    };
    // The names do not get equal shares. The first shows at 0 and has already given way at 1, even
    // when there are just two names, while the last shows from 99 and not just at 100.
    const Row rows[] = {
        {{"A", "B", "C", "D", "E"}, 0, "A"},
        {{"A", "B", "C", "D", "E"}, 1, "B"},
        {{"A", "B", "C", "D", "E"}, 50, "C"},
        {{"A", "B", "C", "D", "E"}, 98, "D"},
        {{"A", "B", "C", "D", "E"}, 99, "E"},
        {{"A", "B", "C", "D", "E"}, 100, "E"},
        {{"low", "high"}, 0, "low"},
        {{"low", "high"}, 1, "high"},
        {{"low", "high"}, 60, "high"},
        // Fewer than two names: the one there is, or nothing.
        {{"only"}, 0, "only"},
        {{"only"}, 50, "only"},
        {{"only"}, 100, "only"},
        {{}, 50, ""},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        RangeSlider range(fixture.Root(), kReleased, 0);
        for (const char* name : row.names) {
            // Names are added from the low end of the range to the high end; their order is what
            // ties them to values.
            range.AddRangeName(String::UTF8(name));
        }
        range.SetValue(row.value);
        // Setting the value does not refresh the label, so without this call the text read below
        // would be out of date.
        range.UpdateLabel();
        EXPECT_EQ(range.GetLabelText().to_utf8(), row.shown) << row.value << " " << row.shown;
    }
}

TEST_F(RangeSliderTest, TheFuzzyNumberIsTheValuesShareOfTheRange) {
    ControlFixture fixture;
    RangeSlider range(fixture.Root(), kReleased, 0);
    for (const char* name : {"A", "B", "C"}) {
        range.AddRangeName(String::UTF8(name));
    }
    ControlRef slider = range.GetSlider().GetControlRef();
    // A maximum of 9 makes the loss to whole numbers visible: half of 9 is 4.5, the control holds
    // 4, and the fraction read back is 4/9 and not the 0.5 that was set.
    SetControl32BitMaximum(slider, 9);
    range.SetFuzzyNumber(0.5);
    EXPECT_EQ(GetControl32BitValue(slider), 4);
    EXPECT_DOUBLE_EQ(range.GetFuzzyNumber(), 4.0 / 9.0);
    // Unlike SetValue, SetFuzzyNumber brings the label up to date itself: 4 of 9 falls to the
    // middle one of three names.
    EXPECT_EQ(range.GetLabelText().to_utf8(), "B");

    // SetValue leaves the label and forgets the user's move.
    range.SetValue(0);
    EXPECT_EQ(range.GetLabelText().to_utf8(), "B");
    EXPECT_FALSE(range.UserChanged());

    // Out of range and NaN fractions are held to the ends.
    range.SetFuzzyNumber(7.0);
    EXPECT_EQ(GetControl32BitValue(slider), 9);
    // NaN compares false with every number, so a limit made of plain comparisons could let it
    // through. It has to end at the minimum.
    range.SetFuzzyNumber(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(GetControl32BitValue(slider), 0);

    // A range of one value: no division by zero.
    SetControl32BitMinimum(slider, 5);
    // The minimum was raised first, while the maximum was still 9, so the two never cross on the
    // way to 5 and 5.
    SetControl32BitMaximum(slider, 5);
    EXPECT_EQ(range.GetFuzzyNumber(), 0.0);
    // With one possible value the fraction has nowhere to go: the control stays at 5, and the
    // label shows the first name, as it does for a minimum.
    range.SetFuzzyNumber(0.7);
    EXPECT_EQ(GetControl32BitValue(slider), 5);
    EXPECT_EQ(range.GetLabelText().to_utf8(), "A");
}

TEST_F(RangeSliderTest, TheLabelFollowsTheThumbAndTheOwnerHearsWhatItAskedFor) {
    for (UInt32 tracking : {UInt32{0}, kMoving}) {
        ControlFixture fixture;
        Owner owner(fixture.Root());
        RangeSlider range(owner, kReleased, tracking);
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            range.AddRangeName(String::UTF8(name));
        }
        // The result is not used. The call keeps the order of asking for the geometry before
        // setting the bounds, as the width test below does too.
        range.GetGeometry();
        range.SetBounds(CGRectMake(0, 0, 200, 40));
        ControlRef slider = range.GetSlider().GetControlRef();
        EXPECT_EQ(range.GetLabelText().to_utf8(), "A");
        // One move, to 100 of 200, takes the thumb to about the middle of the range, where the
        // third of five names belongs.
        fixture.Drag(slider, CGPointMake(7, 7), {CGPointMake(100, 7)});
        EXPECT_EQ(range.GetLabelText().to_utf8(), "C") << GetControl32BitValue(slider);
        EXPECT_TRUE(range.UserChanged());
        EXPECT_EQ(owner.Count(kReleased), 1);
        EXPECT_EQ(owner.Count(kMoving), tracking == 0 ? 0 : 1);
        // The label follows the thumb even when the owner asked for no tracking command. The code
        // that serves this inside the range slider must not reach the owner.
        EXPECT_EQ(owner.Count('Trak'), 0) << "the default tracking command ends in the slider";
    }
}

TEST_F(RangeSliderTest, NeverWiderThanTheSlidersIdealWidth) {
    ControlFixture fixture;
    RangeSlider range(fixture.Root(), kReleased, 0);
    range.AddRangeName(String::UTF8("A"));
    range.AddRangeName(String::UTF8("B"));
    const Geometry& g = range.GetGeometry();
    EXPECT_EQ(g.mMaxWidth, 200);
    // The bounds are as wide as the maximum, so the slider fills them from side to side. Its top
    // edge lies below 0, which leaves room above it in the 60 of height.
    range.SetBounds(CGRectMake(0, 0, 200, 60));
    CGRect slider = Frame(range.GetSlider());
    EXPECT_EQ(slider.size.width, 200);
    EXPECT_GT(CGRectGetMinY(slider), 0);
}

} // namespace
