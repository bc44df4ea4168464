// The task list's rows and scrolling: row extents and lookup, wrapped names,
// the clamps of every way to scroll, bringing a row into view, and undo
// putting back a scroll an action made.
#include "WishListFixture.h"

#include "Engine/NewWishAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"

#include <Carbon/Compositing.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using MacFramework::String;
using TestSupport::WishListFixture;
using Vantrell::Merrow::Interface::WishList;

namespace {
// The name of the i-th of many tasks: Taa, Tab...
std::string Nth(int i) {
    // The first letter moves on after every 26 names, so 39 gives 39 / 26 = 1 and 39 % 26 = 13,
    // which is Tbn. Distinct names let a test pick one row with f[Nth(i)] and look for one name in
    // what was drawn.
    return std::string("T") + char('a' + i / 26) + char('a' + i % 26);
}

// Forty one-line tasks.
std::string FortyTasks() {
    std::string outline;
    for (int i = 0; i < 40; ++i) {
        // The 1 puts each task at the top level, and the space ends the entry, so a test can
        // append another such as "Tall1" directly.
        outline += Nth(i) + "1 ";
    }
    return outline;
}

// Goes through Perform, not straight to the record, so the list meets the new name the way it
// meets an edit. Perform takes over the action.
void Rename(Context& context, const Wish& wish, const char* name) {
    context.Perform(std::make_unique<SetWishNameAction>(wish, String::UTF8(name)));
}
} // namespace

TEST(WishListRows, AnEmptyListHasNoRowsAndFindsNothing) {
    WishListFixture f("");
    EXPECT_EQ(f.mList->GetTotalHeight(), 0);
    // The maximum is the rows' height less the view's 200 points, so no rows give 0 - 200 = -200.
    // The bar can't take that as a range, which is why its own maximum is checked apart.
    EXPECT_EQ(f.mList->GetMaximumScrollPosition(), -200);
    EXPECT_EQ(GetControl32BitMaximum(f.mBar->GetControlRef()), 0) << "an empty range, not negative";
    // With a maximum below zero, the lower limit of 0 has to win over the upper one; otherwise the
    // offset would end at -200.
    f.mList->SetScrollOffset(50);
    EXPECT_EQ(f.mList->GetScrollOffset(), 0);
    CGRect row{};
    // WishID(0) is the answer for no row. The click at the same point then has to leave the
    // selection empty.
    EXPECT_EQ(f.mList->FindWish(CGPointMake(20, 5), row), WishID(0));
    f.Click(CGPointMake(20, 5));
    EXPECT_FALSE(f.Data().GetSelectedWish());
}

TEST(WishListRows, RowsStackAndAWrappedNameGrowsItsRow) {
    WishListFixture f("A1 B1 C1");
    const std::int32_t h = f.mList->GetRowHeight();
    // The edge checks below need rows of real height: at zero height the tops of B and C would
    // coincide and prove nothing.
    ASSERT_GE(h, 12);
    EXPECT_EQ(f.mList->GetTotalHeight(), 3 * h);
    const CGRect b = f.mList->GetWishBounds(f["B"].GetWishID());
    EXPECT_EQ(b.origin.y, h);
    EXPECT_EQ(b.size.height, h);

    // Row edges: a row's top is in it, its bottom is the next row's.
    CGRect row{};
    EXPECT_EQ(f.mList->FindWish(CGPointMake(50, h), row), f["B"].GetWishID());
    // A row covers its top up to but not including its bottom: with rows of 16, B takes 16 to just
    // under 32, so 31.5 is B and 32 is already C.
    EXPECT_EQ(f.mList->FindWish(CGPointMake(50, 2 * h - 0.5), row), f["B"].GetWishID());
    EXPECT_EQ(f.mList->FindWish(CGPointMake(50, 2 * h), row), f["C"].GetWishID());
    EXPECT_EQ(f.mList->FindWish(CGPointMake(50, 3 * h), row), WishID(0)) << "below the last row";
    EXPECT_EQ(f.mList->FindWish(CGPointMake(-1, 5), row), WishID(0)) << "outside the view";

    Rename(f.Data(), f["B"],
           "a name long enough that it has to wrap onto several lines in a list this narrow");
    const CGRect wrapped = f.mList->GetWishBounds(f["B"].GetWishID());
    EXPECT_GE(wrapped.size.height, 2 * h);
    // C starts exactly where the taller B ends, so a rename has to move the rows after it as well
    // as resize its own.
    EXPECT_EQ(f.mList->GetWishBounds(f["C"].GetWishID()).origin.y, CGRectGetMaxY(wrapped));
}

TEST(WishListRows, EveryWayToScrollStaysWithinTheRows) {
    WishListFixture f(FortyTasks());
    WishList& list = *f.mList;
    const std::int32_t h = list.GetRowHeight();
    // The furthest offset puts the last row's bottom at the view's bottom. With rows of 16 that is
    // 40 * 16 - 200 = 440.
    const std::int32_t max = 40 * h - 200;
    // The cases start as far down as 3 * h. Were the maximum smaller, the start would be clamped
    // and the expected values would not hold.
    ASSERT_GT(max, 3 * h);
    // A page is the view less one row, so a row of the old page stays in sight: 200 - 16 = 184
    // with rows of 16.
    const std::int32_t page = 200 - h;

    struct Case {
        const char* what;
        std::int32_t from;
        std::function<void()> scroll;
        std::int32_t expected;
    };
    // Codes 20 and 21 move up and down by a row, 22 and 23 by a page, and 129 takes the position
    // from the bar. Each direction has a case that would overshoot: up from h / 2 would reach -h /
    // 2 and stops at 0, down from max - 1 stops at max. A wheel delta counts rows, negative for
    // down.
    const Case cases[] = {
        {"up arrow from less than a row", h / 2, [&] { list.HandleScrollAction(*f.mBar, 20); }, 0},
        {"up arrow", 3 * h, [&] { list.HandleScrollAction(*f.mBar, 20); }, 2 * h},
        {"down arrow", 0, [&] { list.HandleScrollAction(*f.mBar, 21); }, h},
        {"down arrow at the end", max - 1, [&] { list.HandleScrollAction(*f.mBar, 21); }, max},
        {"page up", page + 5, [&] { list.HandleScrollAction(*f.mBar, 22); }, 5},
        {"page up past the top", 5, [&] { list.HandleScrollAction(*f.mBar, 22); }, 0},
        {"page down", 0, [&] { list.HandleScrollAction(*f.mBar, 23); }, page},
        {"page down past the end", max - 5, [&] { list.HandleScrollAction(*f.mBar, 23); }, max},
        {"thumb", 0,
         [&] {
             // The thumb's code carries no distance, so the bar needs its new value before the
             // list is told to act on it.
             f.mBar->SetValue(3 * h);
             list.HandleScrollAction(*f.mBar, 129);
         },
         3 * h},
        {"wheel down", 0, [&] { list.MouseWheelMoved(1, -2); }, 2 * h},
        {"wheel up past the top", h, [&] { list.MouseWheelMoved(1, 3); }, 0},
        {"wheel on the horizontal axis", h, [&] { list.MouseWheelMoved(0, -3); }, h},
        {"offset past the end", 0, [&] { list.SetScrollOffset(max + 100); }, max},
        {"negative offset", h, [&] { list.SetScrollOffset(-1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own offset, so none depends on where the one before ended.
        list.SetScrollOffset(c.from);
        c.scroll();
        EXPECT_EQ(list.GetScrollOffset(), c.expected);
        EXPECT_EQ(f.mBar->GetValue(), c.expected) << "the bar follows";
    }
}

TEST(WishListRows, ScrolledRowsAreDrawnFromTheViewsTop) {
    WishListFixture f(FortyTasks());
    const std::int32_t h = f.mList->GetRowHeight();
    // Ten and a half rows: row 10 straddles the view's top, which tells a partly hidden row from
    // one wholly above.
    f.mList->SetScrollOffset(10 * h + h / 2);
    CGContextRef context = Carbon::CreateRecordingContext(400, 300);
    Carbon::RenderWholeWindow(f.mWindow->GetWindowRef(), context);
    // The recording is copied into a string, so the context can be released before the checks.
    const std::string drawn = Carbon::GetRecording(context);
    CGContextRelease(context);
    EXPECT_EQ(drawn.find("text \"" + Nth(9) + "\""), std::string::npos) << "above the view";
    EXPECT_NE(drawn.find("text \"" + Nth(10) + "\""), std::string::npos) << "half in view";
    // Taking 1 off finds the row that holds the view's last point. With rows of 16 the view runs
    // from 168 to 368: 367 / 16 = 22, while 368 / 16 would give row 23, which begins just below
    // the view.
    const int last = (10 * h + h / 2 + 200 - 1) / h;
    EXPECT_NE(drawn.find("text \"" + Nth(last) + "\""), std::string::npos) << "the last in view";
    EXPECT_EQ(drawn.find("text \"" + Nth(last + 1) + "\""), std::string::npos) << "below";
}

TEST(WishListRows, AWheelEventOverTheListScrollsIt) {
    WishListFixture f(FortyTasks());
    f.mDriver.Wheel(f.mList->GetControlRef(), CGPointMake(50, 50), -1);
    EXPECT_EQ(f.mList->GetScrollOffset(), f.mList->GetRowHeight());
    // The last argument is the axis. On axis 0 the same turn has to leave the offset where the
    // first one put it.
    f.mDriver.Wheel(f.mList->GetControlRef(), CGPointMake(50, 50), -1, 0);
    EXPECT_EQ(f.mList->GetScrollOffset(), f.mList->GetRowHeight());
}

TEST(WishListRows, RemovingRowsClampsTheOffset) {
    WishListFixture f(FortyTasks());
    // Far more than the rows allow, so the list is clamped to its end and every removal below
    // shortens what is under the offset.
    f.mList->SetScrollOffset(10000);
    ASSERT_GT(f.mList->GetScrollOffset(), 0);
    // Deletes from the end up until Taa and Tab are left. Two rows fit in the view, so the only
    // valid offset is 0.
    for (int i = 39; i >= 2; --i) {
        f.Data().Perform(std::make_unique<DeleteWishSectionAction>(f.Data(), f[Nth(i)]));
    }
    EXPECT_EQ(f.mList->GetTotalHeight(), 2 * f.mList->GetRowHeight());
    EXPECT_EQ(f.mList->GetScrollOffset(), 0);
}

TEST(WishListRows, APageIsAtLeastOneRowUnderALargeFont) {
    WishListFixture f(FortyTasks());
    // In a view 20 high, the view less one row leaves 4 with rows of 16, and less than nothing
    // with rows over 20. The page size therefore has a floor of one row.
    f.Frame(300, 20);
    EXPECT_GE(f.mList->GetScrollPageSize(), f.mList->GetRowHeight());
    f.mList->HandleScrollAction(*f.mBar, 23);
    EXPECT_GT(f.mList->GetScrollOffset(), 0) << "page down moves down";
}

TEST(WishListRows, MakeWishVisibleBringsTheRowIntoView) {
    WishListFixture f(FortyTasks() + "Tall1");
    WishList& list = *f.mList;
    const std::int32_t h = list.GetRowHeight();

    EXPECT_TRUE(list.MakeWishVisible(f[Nth(2)]));
    EXPECT_EQ(list.GetScrollOffset(), 0) << "already visible";

    // Row 15 ends at 16 * h, and the view's bottom is brought there: with rows of 16 the offset is
    // 256 - 200 = 56, the least scroll that shows the whole row.
    EXPECT_TRUE(list.MakeWishVisible(f[Nth(15)]));
    EXPECT_EQ(list.GetScrollOffset(), 16 * h - 200) << "a row below comes to the bottom";

    list.SetScrollOffset(10 * h);
    EXPECT_TRUE(list.MakeWishVisible(f[Nth(3)]));
    EXPECT_EQ(list.GetScrollOffset(), 3 * h) << "a row above comes to the top";

    // A row taller than the view is aligned by its top.
    f.Frame(300, 3 * h);
    Rename(f.Data(), f["Tall"],
           "a very long name that wraps onto many, many lines in a list "
           "that is made rather narrow for this test, many many lines");
    // Narrowing the list after the rename wraps the name onto more lines, so the height has to
    // follow the width as well as the text.
    f.Frame(120, 3 * h);
    const CGRect tall = list.GetWishBounds(f["Tall"].GetWishID());
    ASSERT_GT(tall.size.height, 3 * h);
    EXPECT_TRUE(list.MakeWishVisible(f["Tall"]));
    // Bounds are relative to the view, so a y of 0 means the row's top is at the view's top,
    // whatever the offset.
    EXPECT_EQ(list.GetWishBounds(f["Tall"].GetWishID()).origin.y, 0);

    EXPECT_FALSE(list.MakeWishVisible(Wish())) << "no row";
}

TEST(WishListRows, UndoPutsBackTheScrollAnActionMade) {
    WishListFixture f(FortyTasks());
    f.Data().Select(f[Nth(39)]);
    f.mList->GrabKeyboardFocus();
    // Read after the selection and the focus change, so a scroll made by either is not put down to
    // the action.
    const std::int32_t before = f.mList->GetScrollOffset();
    // Selecting through an action scrolls inside it.
    f.Data().Perform(std::make_unique<NewWishAction>(f.Data(), f[Nth(39)], String::UTF8("New"), 0));
    // The new task adds a row below the last one, so showing it takes a larger offset than before.
    // The undo has to restore the offset as well as remove the row.
    EXPECT_GT(f.mList->GetScrollOffset(), before);
    f.Data().GetActionQueue().Undo();
    EXPECT_EQ(f.mList->GetScrollOffset(), before);
}

namespace {
// A list that, like the outline around collapsing, asks not to be scrolled
// to the selection when its rows change.
class QuietList : public WishList {
public:
    using WishList::WishList;
    // Opens the inherited flag to the tests, which switch it on and off around CursorChanged.
    void SetSuppressReveal(bool suppress) { mSuppressReveal = suppress; }
};

// A second list in the fixture's window, with its own scroll bar.
struct SecondList {
    explicit SecondList(WishListFixture& f)
        : mBar(f.mWindow->GetRootControl(), nullptr)
        , mList(std::make_unique<QuietList>(
              f.mWindow->GetRootControl(), *f.mDocument,
              std::make_unique<TestSupport::ExistingWishCursor>(f.Data()), mBar)) {
        // The same 300 by 200 view as the fixture's list, so forty rows overflow it and a reveal
        // has somewhere to scroll.
        mList->SetBounds(CGRectMake(0, 0, 300, 200));
        mList->SetHorizontalFrame(0, 300);
        mList->SetVerticalFrame(0, 200);
    }
    // Declared before the list, which is given it on construction, so the bar is built first and
    // destroyed last.
    MacFramework::ScrollBar mBar;
    std::unique_ptr<QuietList> mList;
};
} // namespace

TEST(WishListRows, ARowChangeRevealsTheSelectionUnlessSuppressed) {
    WishListFixture f(FortyTasks());
    SecondList second(f);
    f.Data().Select(f[Nth(39)]);
    second.mList->SetSuppressReveal(true);
    // Going back to the first task and calling CursorChanged makes the list take its rows anew,
    // which is the moment it would reveal the selection.
    second.mList->GetCursor()->GotoFirst();
    second.mList->CursorChanged();
    EXPECT_EQ(second.mList->GetScrollOffset(), 0) << "suppressed";
    second.mList->SetSuppressReveal(false);
    second.mList->CursorChanged();
    // The selected task is the last row, so revealing it means scrolling to the very end.
    EXPECT_EQ(second.mList->GetScrollOffset(), second.mList->GetMaximumScrollPosition());
}

TEST(WishListRows, UndoAfterTheListWentDoesNothing) {
    WishListFixture f(FortyTasks());
    auto second = std::make_unique<SecondList>(f);
    f.Data().Select(f[Nth(39)]);
    // Focus makes this the list that the action scrolls; the assertion below confirms it before
    // the list is destroyed.
    second->mList->GrabKeyboardFocus();
    f.Data().Perform(std::make_unique<NewWishAction>(f.Data(), f[Nth(39)], String::UTF8("New"), 0));
    ASSERT_GT(second->mList->GetScrollOffset(), 0) << "the action scrolled the second list";
    // Takes the list and its bar away while the window, the document and the undo entry stay. The
    // undo must not reach for the lost list to restore its offset.
    second.reset();
    f.Data().GetActionQueue().Undo();
    // The undo still has to take back the new task. No selection at all passes too; what may not
    // remain is a selected "New".
    EXPECT_FALSE(f.Data().GetSelectedWish() &&
                 f.Data().GetSelectedWish()->GetName().to_utf8() == "New");
}
