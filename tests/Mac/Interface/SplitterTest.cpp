// Splitters, on both axes from one table: how the panes share the room, the
// proportion's limits, the divider dragged with the mouse, and the resize
// cursor over the divider.
#include "ControlFixture.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Layouts/LeftRightSplitter.h"
#include "Interface/Layouts/TopBottomSplitter.h"

#include <Carbon/ThemeCursors.h>

#include <gtest/gtest.h>

#include <memory>

using namespace MacFramework;

namespace {

// A pane that counts how often it is placed along each axis.
class Pane : public BlankControl {
public:
    // The minimum is requested on both axes, so the same pane serves either kind of splitter.
    Pane(Control& parent, float minimum)
        : BlankControl(parent, Request(minimum)) {}

    // The call is counted and then passed on, so the pane is still really placed and its frame can
    // be read.
    void SetHorizontalFrame(float min, float max) override {
        ++mPlaced[kHorizontalAxis];
        BlankControl::SetHorizontalFrame(min, max);
    }
    void SetVerticalFrame(float min, float max) override {
        ++mPlaced[kVerticalAxis];
        BlankControl::SetVerticalFrame(min, max);
    }

    // Indexed by Axis, so the two axis constants have to be 0 and 1.
    int mPlaced[2] = {0, 0};

private:
    static Geometry Request(float minimum) {
        Geometry g(minimum, minimum);
        // The maxima are opened up so that the panes set no upper limit of their own; otherwise
        // they could not stretch to fill the splitter.
        g.mMaxWidth = g.mMaxHeight = Geometry::kMaxCoord;
        return g;
    }
};

// One splitter class and the axis its panes lie along; the helpers below
// write rectangles and points as (along, across) so one case serves both.
struct AxisCase {
    const char* name;
    Axis axis;
    ThemeCursor cursor;
    // A plain function pointer; the lambdas in the table fit it because they capture nothing. The
    // caller owns the splitter it returns.
    std::unique_ptr<Splitter> (*make)(Control& parent, double proportion);
};

const AxisCase kAxes[] = {
    {"left-right", kHorizontalAxis, kThemeResizeLeftRightCursor,
     [](Control& parent, double proportion) -> std::unique_ptr<Splitter> {
         return std::make_unique<LeftRightSplitter>(parent, proportion);
     }},
    {"top-bottom", kVerticalAxis, kThemeResizeUpDownCursor,
     [](Control& parent, double proportion) -> std::unique_ptr<Splitter> {
         return std::make_unique<TopBottomSplitter>(parent, proportion);
     }},
};

// On the vertical axis both the position and the size are swapped: a length of 404 and a breadth
// of 100 become a rectangle 100 wide and 404 high.
CGRect Rect(Axis axis, float along, float across, float length, float breadth) {
    return axis == kHorizontalAxis ? CGRectMake(along, across, length, breadth)
                                   : CGRectMake(across, along, breadth, length);
}

CGPoint At(Axis axis, float along, float across) {
    return axis == kHorizontalAxis ? CGPointMake(along, across) : CGPointMake(across, along);
}

CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

// CGFloat may be a double; the cast gives the helpers the same type as the float fields in the
// tables.
float Start(Axis axis, const CGRect& r) {
    return static_cast<float>(axis == kHorizontalAxis ? CGRectGetMinX(r) : CGRectGetMinY(r));
}

float Length(Axis axis, const CGRect& r) {
    return static_cast<float>(axis == kHorizontalAxis ? r.size.width : r.size.height);
}

float End(Axis axis, const CGRect& r) {
    return Start(axis, r) + Length(axis, r);
}

float Breadth(Axis axis, const CGRect& r) {
    return static_cast<float>(axis == kHorizontalAxis ? r.size.height : r.size.width);
}

TEST(SplitterTest, SharesTheAvailableLength) {
    struct Row {
        const char* name;
        double proportion;
        float firstMinimum;
        float secondMinimum;
        float firstLength;
        float secondStart;
    };
    // Of the 404 the divider takes 4, leaving 400 to share. Half is 200, so the second pane starts
    // at 204. A tenth would be 40, which the minimum lifts to 100. Minimums of 250 and 300 do not
    // fit together: the second keeps its 300 and the first gets the remaining 100.
    const Row rows[] = {
        {"half and half", 0.5, 0, 0, 200, 204},
        {"the first minimum", 0.1, 100, 0, 100, 104},
        {"the second minimum wins", 0.5, 250, 300, 100, 104},
    };
    for (const AxisCase& axis : kAxes) {
        for (const Row& row : rows) {
            ControlFixture fixture;
            std::unique_ptr<Splitter> splitter = axis.make(fixture.Root(), row.proportion);
            // The order of making decides which pane is first. Both panes are declared after the
            // splitter, so they are destroyed before their parent.
            Pane first(*splitter, row.firstMinimum);
            Pane second(*splitter, row.secondMinimum);
            splitter->SetBounds(Rect(axis.axis, 0, 0, 404, 100));
            Axis a = axis.axis;
            EXPECT_EQ(Start(a, Frame(first)), 0) << axis.name << ", " << row.name;
            EXPECT_EQ(Length(a, Frame(first)), row.firstLength) << axis.name << ", " << row.name;
            EXPECT_EQ(Start(a, Frame(second)), row.secondStart) << axis.name << ", " << row.name;
            // The second pane must reach the far edge, so no rounding or minimum may leave a gap
            // at the end.
            EXPECT_EQ(End(a, Frame(second)), 404) << axis.name << ", " << row.name;
            EXPECT_EQ(Breadth(a, Frame(first)), 100) << axis.name << ", " << row.name;
            EXPECT_EQ(Breadth(a, Frame(second)), 100) << axis.name << ", " << row.name;
        }
    }
}

TEST(SplitterTest, NamesThePanesOfItsAxis) {
    ControlFixture fixture;
    LeftRightSplitter row(fixture.Root(), 0.5);
    Pane left(row, 0);
    Pane right(row, 0);
    EXPECT_EQ(row.GetLeftPane(), &left);
    EXPECT_EQ(row.GetRightPane(), &right);
    TopBottomSplitter column(fixture.Root(), 0.5);
    Pane only(column, 0);
    // With a single pane, both names lead to it, so neither is null.
    EXPECT_EQ(column.GetTopPane(), &only);
    EXPECT_EQ(column.GetBottomPane(), &only);
}

TEST(SplitterTest, AsksForThePanesAlongItsAxisWithNoRoomForTheDivider) {
    ControlFixture fixture;
    LeftRightSplitter row(fixture.Root(), 0.5);
    BlankControl left(row, Geometry(30, 20));
    BlankControl right(row, Geometry(50, 10));
    // Along the axis the widths add up, 30 and 50 to 80, not 84 with the divider. Across it the
    // larger height counts, 20 over 10.
    EXPECT_EQ(row.GetGeometry().mIdealWidth, 80);
    EXPECT_EQ(row.GetGeometry().mIdealHeight, 20);
    TopBottomSplitter column(fixture.Root(), 0.5);
    BlankControl top(column, Geometry(30, 20));
    BlankControl bottom(column, Geometry(50, 10));
    // The same panes stacked swap the rules: the larger width, 50, and the sum of the heights, 20
    // and 10.
    EXPECT_EQ(column.GetGeometry().mIdealWidth, 50);
    EXPECT_EQ(column.GetGeometry().mIdealHeight, 30);
}

TEST(SplitterTest, HoldsTheProportionBetweenZeroAndOne) {
    for (const AxisCase& axis : kAxes) {
        ControlFixture fixture;
        std::unique_ptr<Splitter> splitter = axis.make(fixture.Root(), 0.5);
        Pane first(*splitter, 0);
        Pane second(*splitter, 0);
        splitter->SetBounds(Rect(axis.axis, 0, 0, 404, 100));
        splitter->SetProportion(1.7);
        EXPECT_EQ(splitter->GetProportion(), 1.0) << axis.name;
        splitter->SetProportion(-2);
        EXPECT_EQ(splitter->GetProportion(), 0.0) << axis.name;
        // Read after the two limits have been tried, so what is counted from here is the work of
        // the next two calls alone.
        int placed = first.mPlaced[axis.axis];
        splitter->SetProportion(0.25);
        // Setting the same proportion again must not place the panes again, hence one placing for
        // two calls. A quarter of 400 is 100.
        splitter->SetProportion(0.25);
        EXPECT_EQ(first.mPlaced[axis.axis], placed + 1) << axis.name;
        EXPECT_EQ(Length(axis.axis, Frame(first)), 100) << axis.name;
    }
}

TEST(SplitterTest, WithoutRoomOrPanesNothingMoves) {
    for (const AxisCase& axis : kAxes) {
        ControlFixture fixture;
        std::unique_ptr<Splitter> empty = axis.make(fixture.Root(), 0.5);
        empty->SetBounds(Rect(axis.axis, 0, 0, 100, 100)); // places nothing
        // There are no panes to size, so this call has to pass without effect. The active area
        // checked next is still the full 100.
        empty->SetFirstPaneLength(30);
        CGRect area;
        empty->GetActiveArea(area);
        EXPECT_EQ(Length(axis.axis, area), 100) << axis.name;

        std::unique_ptr<Splitter> narrow = axis.make(fixture.Root(), 0.3);
        Pane first(*narrow, 0);
        Pane second(*narrow, 0);
        narrow->SetBounds(Rect(axis.axis, 0, 0, 2, 10)); // less than the divider
        // A length becomes a proportion by its share of the room beside the divider. Here 2 less 4
        // leaves no room, so the old 0.3 has to stay.
        narrow->SetFirstPaneLength(1);
        EXPECT_EQ(narrow->GetProportion(), 0.3) << axis.name;
    }
}

TEST(SplitterTest, DraggingTheDividerMovesIt) {
    for (const AxisCase& axis : kAxes) {
        Axis a = axis.axis;
        ControlFixture fixture;
        std::unique_ptr<Splitter> splitter = axis.make(fixture.Root(), 0.5);
        Pane first(*splitter, 0);
        Pane second(*splitter, 0);
        splitter->SetBounds(Rect(a, 0, 0, 404, 100));
        // The divider lies from 200 to 204, so the press is 2 past its start, and that distance is
        // kept while dragging. The pointer ends at 232, which puts the divider at 230. The
        // repeated last point must change nothing.
        fixture.Drag(splitter->GetControlRef(), At(a, 202, 50),
                     {At(a, 212, 50), At(a, 232, 50), At(a, 232, 50)});
        EXPECT_EQ(Length(a, Frame(first)), 230) << axis.name;
        EXPECT_EQ(Start(a, Frame(second)), 234) << axis.name;
        // The proportion is taken of the 400 the panes share, not of the full 404.
        EXPECT_DOUBLE_EQ(splitter->GetProportion(), 230.0 / 400.0) << axis.name;
        // Back past the start: the divider follows the other way too.
        fixture.Drag(splitter->GetControlRef(), At(a, 232, 50), {At(a, 32, 50)});
        // The grip is again 2 past the start of the divider: 32 less 2 is 30, and the second pane
        // follows the divider's 4 at 34.
        EXPECT_EQ(Length(a, Frame(first)), 30) << axis.name;
        EXPECT_EQ(Start(a, Frame(second)), 34) << axis.name;
    }
}

TEST(SplitterTest, TheResizeCursorShowsOnlyOverTheDivider) {
    for (const AxisCase& axis : kAxes) {
        Axis a = axis.axis;
        ControlFixture fixture;
        std::unique_ptr<Splitter> splitter = axis.make(fixture.Root(), 0.5);
        Pane first(*splitter, 0);
        Pane second(*splitter, 0);
        splitter->SetBounds(Rect(a, 0, 0, 404, 100));
        HIViewRef view = splitter->GetControlRef();
        // The cursor is shared by the whole process, so it is set to a known shape before the
        // first move is judged.
        SetThemeCursor(kThemeArrowCursor);
        fixture.MoveMouse(view, At(a, 100, 50));
        EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor) << axis.name;
        // 202 is inside the divider, while 100 and 300 lie in the first and second pane.
        fixture.MoveMouse(view, At(a, 202, 50));
        EXPECT_EQ(Carbon::GetCurrentThemeCursor(), axis.cursor) << axis.name;
        fixture.MoveMouse(view, At(a, 300, 50));
        EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor) << axis.name;
        // An inactive splitter leaves the cursor alone.
        splitter->Deactivate();
        fixture.MoveMouse(view, At(a, 202, 50));
        EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor) << axis.name;
        splitter->Activate();
        // Another point inside the divider, 203 after 202, so this is a real movement of the
        // mouse.
        fixture.MoveMouse(view, At(a, 203, 50));
        EXPECT_EQ(Carbon::GetCurrentThemeCursor(), axis.cursor) << axis.name;
        // Moves off the divider before the splitter goes away, so the resize cursor is not left
        // behind for the next case.
        fixture.MoveMouse(view, At(a, 100, 50));
    }
}

} // namespace
