// Scroll views and scroll bars: the room asked for the bars, scrolling by
// the wheel and the bars, the thumb's live action, and a bar without a
// target.
#include "ControlFixture.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/RelevanceBar.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/Scrollable.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/ActionQueue.h"
#include "Platform/CheckSpellingSetting.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/TextEditing.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace MacFramework;

namespace {

// The frame is in the parent's coordinates: a row is measured inside the list, and the list inside
// the scroll view.
CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

TEST(ScrollViewTest, AsksRoomForItsBars) {
    struct Row {
        const char* name;
        UInt32 options;
        bool small;
        float width;
        float minHeight;
    };
    // With a vertical bar alone the width cannot scroll, so the content's 300 points are needed in
    // full plus the bar: 300 + 16 = 316, or 300 + 11 = 311 for the small one. A direction that
    // scrolls asks for 100 whatever the content measures, hence a height of 100 for content 20
    // high, and 100 by 100 with both bars.
    const Row rows[] = {
        {"vertical bar", kHIScrollViewOptionsVertScroll, false, 316, 100},
        {"small vertical bar", kHIScrollViewOptionsVertScroll, true, 311, 100},
        {"both bars: the content scrolls both ways",
         kHIScrollViewOptionsVertScroll | kHIScrollViewOptionsHorizScroll, false, 100, 100},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        ScrollView scroller(fixture.Root(), row.options);
        if (row.small) {
            scroller.UseSmallVersion();
        }
        BlankControl content(scroller, Geometry(300, 20));
        const Geometry& g = scroller.GetGeometry();
        EXPECT_EQ(g.mMinWidth, row.width) << row.name;
        EXPECT_EQ(g.mMinHeight, row.minHeight) << row.name;
        EXPECT_EQ(scroller.GetContent(), &content) << row.name;
        EXPECT_EQ(scroller.GetScrollBarWidth(), row.small ? 11 : 16) << row.name;
    }
}

// A tall list of rows inside a scroll view.
struct ScrolledList {
    explicit ScrolledList(Control& root)
        : scroller(root, kHIScrollViewOptionsVertScroll)
        , list(scroller, 0) {
        // 50 rows of 20 points make 1000 points of content in a view 200 high, so the origin can
        // run from 0 to 800. The width of 216 leaves 200 beside a 16-point bar.
        for (int i = 0; i < 50; ++i) {
            rows.push_back(std::make_unique<BlankControl>(list, Geometry(100, 20)));
        }
        scroller.SetBounds(CGRectMake(0, 0, 216, 200));
    }
    // Frees the rows from last to first while the list still exists; the vector's own destructor
    // promises no order among its elements.
    ~ScrolledList() {
        while (!rows.empty()) {
            rows.pop_back();
        }
    }
    // Grows as the content scrolls down; 0 shows the first row at the top.
    CGFloat Origin() const { return list.GetOrigin().y; }
    // The scroll view has two subviews here, the list and one bar, so the one that is not the list
    // must be the bar. With a second bar this would no longer hold.
    ControlRef Bar() const {
        return HIViewGetFirstSubview(scroller.GetControlRef()) == list.GetControlRef()
                   ? HIViewGetLastSubview(scroller.GetControlRef())
                   : HIViewGetFirstSubview(scroller.GetControlRef());
    }

    // The order of these members matters: the list is built inside the scroller and the rows
    // inside the list, and they are destroyed in reverse.
    ScrollView scroller;
    VerticalLayout list;
    std::vector<std::unique_ptr<BlankControl>> rows;
};

TEST(ScrollViewTest, TheContentFillsTheViewLessTheBar) {
    // Declared before the controls in each test, so that it is destroyed after the controls placed
    // in its root.
    ControlFixture fixture;
    ScrolledList scrolled(fixture.Root());
    EXPECT_TRUE(CGRectEqualToRect(Frame(scrolled.list), CGRectMake(0, 0, 200, 200)));
    // The last row keeps its place in the list, at 980, far below the visible 200 points.
    EXPECT_EQ(Frame(*scrolled.rows.back()).origin.y, 49 * 20);
    ControlRef bar = scrolled.Bar();
    // The maximum is the largest origin, not the content height: at 800 the last 200 points fill
    // the view.
    EXPECT_EQ(GetControl32BitMaximum(bar), 1000 - 200);
    EXPECT_EQ(GetControlViewSize(bar), 200);
}

TEST(ScrollViewTest, TheWheelScrollsByLines) {
    ControlFixture fixture;
    ScrolledList scrolled(fixture.Root());
    HIViewRef row = scrolled.rows[3]->GetControlRef();
    // The event goes to a row, not to the scroll view, so this also checks that a wheel turn over
    // the content reaches the view around it. A negative delta scrolls down.
    EXPECT_EQ(fixture.Wheel(row, CGPointMake(5, 5), -2), noErr);
    EXPECT_EQ(scrolled.Origin(), 40); // two lines of 20
    fixture.Wheel(row, CGPointMake(5, 5), 5);
    EXPECT_EQ(scrolled.Origin(), 0); // not above the top
    EXPECT_EQ(GetControl32BitValue(scrolled.Bar()), 0);
    // 100 lines would be 2000 points; the origin stops at 800.
    fixture.Wheel(row, CGPointMake(5, 5), -100);
    EXPECT_EQ(scrolled.Origin(), 800); // not below the bottom
}

// Rows past the first page drew nothing once scrolled to: the layout
// answered its structure at (0, 0) rather than at its scroll position, so
// the compositor clipped them away.
TEST(ScrollViewTest, TheRowsScrolledIntoViewAreDrawn) {
    ControlFixture fixture;
    ScrolledList scrolled(fixture.Root());
    fixture.Wheel(scrolled.rows[3]->GetControlRef(), CGPointMake(5, 5), -100);
    // Ends the test if the scroll failed, as the row numbers expected below hold only for an
    // origin of 800.
    ASSERT_EQ(scrolled.Origin(), 800);
    // Sized in full beforehand, because each handler keeps a pointer to its element and a
    // reallocation would leave those pointers dangling.
    std::vector<int> draws(scrolled.rows.size(), 0);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    std::vector<EventHandlerRef> handlers;
    for (std::size_t i = 0; i < scrolled.rows.size(); ++i) {
        // Blank rows draw nothing unless told to.
        HIViewRef row = scrolled.rows[i]->GetControlRef();
        HIViewChangeFeatures(row, 0, kHIViewFeatureDoesNotDraw);
        EventHandlerRef handler = nullptr;
        InstallEventHandler(
            GetControlEventTarget(row),
            [](EventHandlerCallRef next, EventRef event, void* count) -> OSStatus {
                ++*static_cast<int*>(count);
                // Passes the event on after counting, so the row's own drawing still takes place.
                return CallNextEventHandler(next, event);
            },
            1, &draw, &draws[i], &handler);
        handlers.push_back(handler);
    }
    // Four bytes a pixel, 8 bits for each of alpha, red, green and blue, which gives the row
    // length of 1280 * 4 passed below.
    std::vector<unsigned char> pixels(1280 * 800 * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(pixels.data(), 1280, 800, 8, 1280 * 4, rgb,
                                                 kCGImageAlphaPremultipliedFirst);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    CGContextRelease(context);
    CGColorSpaceRelease(rgb);
    // The handlers point into draws, which is destroyed before the controls, so they are removed
    // first.
    for (EventHandlerRef handler : handlers) {
        RemoveEventHandler(handler);
    }
    // The last ten rows fill the view; the first forty lie above it.
    for (std::size_t i = 0; i < draws.size(); ++i) {
        // 800 / 20 = 40 is the first row in view. Row 39 ends exactly at 800 and must not be
        // drawn.
        EXPECT_EQ(draws[i] > 0, i >= 40) << "row " << i;
    }
}

TEST(ScrollViewTest, TheBarsScrollTheContent) {
    ControlFixture fixture;
    ScrolledList scrolled(fixture.Root());
    ControlRef bar = scrolled.Bar();
    fixture.Driver().Click(bar, CGPointMake(8, 195)); // the down arrow
    EXPECT_EQ(scrolled.Origin(), 20);
    fixture.Driver().Click(bar, CGPointMake(8, 150)); // below the thumb: a page
    // A page is the view less one line, 200 - 20 = 180, so one line stays in sight as context.
    EXPECT_EQ(scrolled.Origin(), 20 + 180);
    EXPECT_EQ(GetControl32BitValue(bar), 200);
}

TEST(ScrollViewTest, AnAutoHiddenBarShowsOnlyWhileTheContentOverflows) {
    ControlFixture fixture;
    ScrolledList scrolled(fixture.Root());
    scrolled.scroller.SetAutoHide(true);
    // Asks for the bar's own visible flag, which does not depend on whether its parents are shown.
    EXPECT_TRUE(HIViewIsLatentlyVisible(scrolled.Bar()));
    scrolled.rows.resize(5); // 100 points of rows in 200
    scrolled.list.InvalidateGeometry();
    // The bounds are the same as before; what has changed is the content. 5 * 20 = 100 points fit
    // in 200, so the bar goes and the list gains its 16 points, 200 + 16 = 216.
    scrolled.scroller.SetBounds(CGRectMake(0, 0, 216, 200));
    EXPECT_FALSE(HIViewIsLatentlyVisible(scrolled.Bar()));
    EXPECT_EQ(Frame(scrolled.list).size.width, 216);
}

// A text view reports every new width to its scroll view, also the widths
// the scroll view gives it while it tries its bars: the bar must settle,
// shown for a text that overflows and hidden for one that fits.
TEST(ScrollViewTest, AnAutoHiddenBarSettlesOverATextView) {
    struct Spelling : Vantrell::Interface::CheckSpellingSetting {
        bool GetCheckSpellingAsYouType() override { return false; }
        void SetCheckSpellingAsYouType(bool) override {}
    } spelling;
    Carbon::EnsureGuiApplication();
    Carbon::InstallQtTextEditing();
    ControlFixture fixture;
    // Declared outside the loop, like the spelling setting, so that both outlive the text views
    // that are given them.
    ActionQueue queue(5);
    // Each pass builds a new scroll view and text, so the second result does not depend on the
    // state the first one left.
    for (bool overflows : {false, true}) {
        ScrollView scroller(fixture.Root(), kHIScrollViewOptionsVertScroll);
        scroller.SetAutoHide(true);
        TextView text(scroller, queue, TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
                      spelling, TextView::kTabMovesFocus, 0, 0);
        text.SetText(overflows ? CFSTR("one\ntwo\nthree\nfour\nfive\nsix\nseven") : CFSTR("one"));
        // Seven lines do not fit into 40 points and one does. With the bar shown the text is 216 -
        // 16 = 200 wide, otherwise it has the full 216.
        scroller.SetBounds(CGRectMake(0, 0, 216, 40));
        ControlRef view = scroller.GetControlRef();
        ControlRef bar = HIViewGetFirstSubview(view) == text.GetControlRef()
                             ? HIViewGetLastSubview(view)
                             : HIViewGetFirstSubview(view);
        EXPECT_EQ(HIViewIsLatentlyVisible(bar), overflows);
        EXPECT_EQ(Frame(text).size.width, overflows ? 200 : 216) << overflows;
    }
}

// Records what a free-standing bar hands over.
class Target : public Scrollable {
public:
    // Stores the bar's value at the moment of the call, so that a test can tell whether it had
    // already changed when the action arrived.
    void HandleScrollAction(ScrollBar& bar, short part) override {
        actions.emplace_back(part, bar.GetValue());
    }
    void MouseWheelMoved(UInt16 axis, SInt32 delta) override { wheels.emplace_back(axis, delta); }

    std::vector<std::pair<short, SInt32>> actions;
    std::vector<std::pair<UInt16, SInt32>> wheels;
};

TEST(ScrollViewTest, AThumbDragActsAtEveryMove) {
    ControlFixture fixture;
    // Declared before the bar, which is given its address, so that it outlives the bar.
    Target target;
    ScrollBar bar(fixture.Root(), &target);
    bar.SetBounds(CGRectMake(10, 10, 16, 200));
    bar.SetScrollParameters(0, 100, 100);
    EXPECT_TRUE(bar.GetGeometry().mMaxHeight == Geometry::kMaxCoord);
    // The theme's track: a thumb of half the 168-point track at the top, both
    // arrows (16 long) together at the bottom.
    fixture.Drag(bar.GetControlRef(), CGPointMake(8, 30),
                 {CGPointMake(8, 38), CGPointMake(8, 46), CGPointMake(8, 46)});
    // Three moves give two actions, since the last one repeats the point (8, 46) and changes
    // nothing. The press at 30 lies on the thumb, which covers the first 84 points.
    ASSERT_EQ(target.actions.size(), 2u);
    EXPECT_EQ(target.actions[0].first, kControlIndicatorPart);
    // The value rises between the two actions, so the bar follows the thumb during the drag and
    // not just on release.
    EXPECT_GT(target.actions[1].second, target.actions[0].second);
    target.actions.clear();
    // The arrows begin at 200 - 32 = 168, the upper one reaching to 184, so 176 is the middle of
    // the up arrow.
    fixture.Driver().Click(bar.GetControlRef(), CGPointMake(8, 176));
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].first, kControlUpButtonPart);
    EXPECT_EQ(fixture.Wheel(bar.GetControlRef(), CGPointMake(8, 100), 3), noErr);
    // The bar hands on the axis and delta unchanged, where 1 is the vertical axis; turning lines
    // into points is left to the target.
    EXPECT_EQ(target.wheels, (std::vector<std::pair<UInt16, SInt32>>{{1, 3}}));
}

TEST(ScrollViewTest, ABarWithoutATargetLeavesTheWheelToOthers) {
    ControlFixture fixture;
    ScrollBar bar(fixture.Root(), nullptr);
    bar.SetBounds(CGRectMake(10, 10, 16, 200));
    // With no target the bar must report the event as not handled, since noErr would end its way
    // to other handlers.
    EXPECT_EQ(fixture.Wheel(bar.GetControlRef(), CGPointMake(8, 100), 3), eventNotHandledErr);
    RelevanceBar relevance(fixture.Root(), 30, 0, 100);
    EXPECT_EQ(relevance.GetValue(), 30);
    EXPECT_EQ(relevance.GetGeometry().mIdealWidth, 100);
}

} // namespace
