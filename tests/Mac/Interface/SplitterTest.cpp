// Splitters: how the panes share the room, the proportion's limits, the
// divider dragged with the mouse, and the resize cursor over the divider.
#include "ControlFixture.h"

#include "Interface/BlankControl.h"
#include "Interface/LeftRightSplitter.h"
#include "Interface/TopBottomSplitter.h"

#include <Carbon/ThemeCursors.h>

#include <gtest/gtest.h>

using namespace MacFramework;

namespace {

// A pane that counts how often it is placed.
class Pane : public BlankControl {
public:
    Pane(Control& parent, float minimum)
        : BlankControl(parent, Request(minimum)) {}

    void SetHorizontalFrame(float min, float max) override {
        ++mPlaced;
        BlankControl::SetHorizontalFrame(min, max);
    }

    int mPlaced = 0;

private:
    static Geometry Request(float minimum) {
        Geometry g(minimum, minimum);
        g.mMaxWidth = g.mMaxHeight = Geometry::kMaxCoord;
        return g;
    }
};

CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

TEST(SplitterTest, SharesTheAvailableWidth) {
    struct Row {
        const char* name;
        double proportion;
        float leftMinimum;
        float rightMinimum;
        float leftWidth;
        float rightX;
    };
    const Row rows[] = {
        {"half and half", 0.5, 0, 0, 200, 204},
        {"the left minimum", 0.1, 100, 0, 100, 104},
        {"the right minimum wins", 0.5, 250, 300, 100, 104},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        LeftRightSplitter splitter(fixture.Root(), row.proportion);
        Pane left(splitter, row.leftMinimum);
        Pane right(splitter, row.rightMinimum);
        splitter.SetBounds(CGRectMake(0, 0, 404, 100));
        EXPECT_EQ(Frame(left).origin.x, 0) << row.name;
        EXPECT_EQ(Frame(left).size.width, row.leftWidth) << row.name;
        EXPECT_EQ(Frame(right).origin.x, row.rightX) << row.name;
        EXPECT_EQ(CGRectGetMaxX(Frame(right)), 404) << row.name;
        EXPECT_EQ(Frame(right).size.height, 100) << row.name;
    }
}

TEST(SplitterTest, HoldsTheProportionBetweenZeroAndOne) {
    ControlFixture fixture;
    LeftRightSplitter splitter(fixture.Root(), 0.5);
    Pane left(splitter, 0);
    Pane right(splitter, 0);
    splitter.SetBounds(CGRectMake(0, 0, 404, 100));
    splitter.SetProportion(1.7);
    EXPECT_EQ(splitter.GetProportion(), 1.0);
    splitter.SetProportion(-2);
    EXPECT_EQ(splitter.GetProportion(), 0.0);
    int placed = left.mPlaced;
    splitter.SetProportion(0.25);
    splitter.SetProportion(0.25);
    EXPECT_EQ(left.mPlaced, placed + 1);
    EXPECT_EQ(Frame(left).size.width, 100);
}

TEST(SplitterTest, WithoutRoomOrPanesNothingMoves) {
    ControlFixture fixture;
    LeftRightSplitter empty(fixture.Root(), 0.5);
    empty.SetBounds(CGRectMake(0, 0, 100, 100)); // places nothing
    empty.SetLeftPaneWidth(30);
    CGRect area;
    empty.GetActiveArea(area);
    EXPECT_EQ(area.size.width, 100);

    LeftRightSplitter narrow(fixture.Root(), 0.3);
    Pane left(narrow, 0);
    Pane right(narrow, 0);
    narrow.SetBounds(CGRectMake(0, 0, 2, 10)); // less than the divider
    narrow.SetLeftPaneWidth(1);
    EXPECT_EQ(narrow.GetProportion(), 0.3);
}

TEST(SplitterTest, DraggingTheDividerMovesIt) {
    ControlFixture fixture;
    LeftRightSplitter splitter(fixture.Root(), 0.5);
    Pane left(splitter, 0);
    Pane right(splitter, 0);
    splitter.SetBounds(CGRectMake(0, 0, 404, 100));
    HIViewRef view = splitter.GetControlRef();
    fixture.Drag(view, CGPointMake(202, 50),
                 {CGPointMake(212, 50), CGPointMake(232, 50), CGPointMake(232, 50)});
    EXPECT_EQ(Frame(left).size.width, 230);
    EXPECT_EQ(Frame(right).origin.x, 234);
    EXPECT_DOUBLE_EQ(splitter.GetProportion(), 230.0 / 400.0);

    TopBottomSplitter stack(fixture.Root(), 0.5);
    Pane top(stack, 0);
    Pane bottom(stack, 0);
    stack.SetBounds(CGRectMake(0, 110, 100, 104));
    fixture.Drag(stack.GetControlRef(), CGPointMake(50, 52), {CGPointMake(50, 32)});
    EXPECT_EQ(Frame(top).size.height, 30);
    EXPECT_EQ(Frame(bottom).origin.y, 34);
}

TEST(SplitterTest, TheResizeCursorShowsOnlyOverTheDivider) {
    ControlFixture fixture;
    LeftRightSplitter splitter(fixture.Root(), 0.5);
    Pane left(splitter, 0);
    Pane right(splitter, 0);
    splitter.SetBounds(CGRectMake(0, 0, 404, 100));
    HIViewRef view = splitter.GetControlRef();
    SetThemeCursor(kThemeArrowCursor);
    fixture.MoveMouse(view, CGPointMake(100, 50));
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor);
    fixture.MoveMouse(view, CGPointMake(202, 50));
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeResizeLeftRightCursor);
    fixture.MoveMouse(view, CGPointMake(300, 50));
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor);
    // An inactive splitter leaves the cursor alone.
    splitter.Deactivate();
    fixture.MoveMouse(view, CGPointMake(202, 50));
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor);
    splitter.Activate();
    fixture.MoveMouse(view, CGPointMake(203, 50));
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeResizeLeftRightCursor);
    fixture.MoveMouse(view, CGPointMake(100, 50));
}

} // namespace
