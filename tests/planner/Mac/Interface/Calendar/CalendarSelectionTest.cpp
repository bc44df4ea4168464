// The month calendar of the main window as the screen shows it, drawn only
// where something needs it, as the screen is: after a selection by every way
// a selection comes, and after every kind of change to what its boxes show,
// it shows what the window drawn afresh shows; a selection fills the boxes
// of the selected task's dates as selected, and repaints nothing else.
#include "Engine/ContextAggregator.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Drawing/Graphics.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentList;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::MonthView;
using Vantrell::Merrow::Interface::Outline;

namespace {

// The Option bit of a Carbon event's modifiers, in the form CarbonDriver::Click takes it.
constexpr UInt32 kOption = 0x800;
constexpr UInt32 kDownArrowCode = 0x7D;

CGPoint Middle(const CGRect& rect) {
    return CGPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
}

// A bitmap of the window's size that the window is composited into, kept
// from one composite to the next as a screen keeps what it shows. Pixels
// are addressed in the root view's coordinates (y down).
class Screen {
public:
    explicit Screen(WindowRef window)
        : mWindow(window) {
        // The structure region takes in the title bar and frame as well as the content. The root
        // view covers the same area, so points converted to the root view index this bitmap
        // without a further offset.
        Rect structure{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        mWidth = structure.right - structure.left;
        mHeight = structure.bottom - structure.top;
        // Four bytes a pixel with no padding between rows, which Offset relies on. The context
        // draws straight into this memory, so the vector must not be resized or reassigned once
        // the context exists.
        mPixels.assign(std::size_t(mWidth) * std::size_t(mHeight) * 4, 0);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        // Alpha first in the default byte order puts the bytes in memory as alpha, red, green,
        // blue; At reads them in that order.
        mContext =
            CGBitmapContextCreate(mPixels.data(), std::size_t(mWidth), std::size_t(mHeight), 8,
                                  std::size_t(mWidth) * 4, rgb, kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        // Quartz counts y upward from the bottom, the root view downward from the top. With a
        // height of 400, root y 10 becomes 400 - 10 = 390, which is the top edge of row 10 in
        // memory.
        CGContextTranslateCTM(mContext, 0, mHeight);
        CGContextScaleCTM(mContext, 1, -1);
    }
    // The body runs before the members are destroyed, so the context goes while the pixels it
    // points to still exist.
    ~Screen() { CGContextRelease(mContext); }
    // A copy would release the same context twice, and its context would still draw into the first
    // object's pixels.
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // What needs display, as the screen paints after input.
    void Paint() { Carbon::RenderWindow(mWindow, mContext); }
    // Draws everything, whether or not it was marked as needing display. SetUp uses it for the
    // first picture, and ExpectMonthAsDrawnAfresh for the picture to compare with.
    void PaintWhole() { Carbon::RenderWholeWindow(mWindow, mContext); }

    // The pixel as alpha, red, green and blue bytes.
    std::uint32_t At(CGPoint root) const {
        const std::size_t at = Offset(root);
        return std::uint32_t(mPixels[at]) << 24 | std::uint32_t(mPixels[at + 1]) << 16 |
               std::uint32_t(mPixels[at + 2]) << 8 | mPixels[at + 3];
    }
    // Paints one pixel in an opaque colour, as something else on the
    // screen would.
    void Mark(CGPoint root, std::uint32_t rgb) {
        // The top byte of the colour is ignored and the alpha is always 1, so At gives back 0xFF
        // in its top byte. A marker compared with At must therefore be written as 0xFFrrggbb.
        CGContextSetRGBFillColor(mContext, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0,
                                 (rgb & 0xFF) / 255.0, 1);
        // Aligned to a whole pixel, so the fill is not blended with what lies beside it and At
        // reads back the exact colour.
        CGContextFillRect(mContext, CGRectMake(std::floor(root.x), std::floor(root.y), 1, 1));
    }
    // The pixels of the rectangle, row by row.
    std::vector<std::uint8_t> Area(CGRect root) const {
        std::vector<std::uint8_t> area;
        // Grows the rectangle outward to whole pixels: x 10.5 with width 20 becomes x 10 with
        // width 21. Offset checks only the first pixel of each row, so the rectangle must lie
        // within the window's width.
        const CGRect whole = CGRectIntegral(root);
        for (int y = int(CGRectGetMinY(whole)); y < int(CGRectGetMaxY(whole)); ++y) {
            const std::size_t row = Offset(CGPointMake(CGRectGetMinX(whole), y));
            area.insert(area.end(), mPixels.begin() + std::ptrdiff_t(row),
                        mPixels.begin() + std::ptrdiff_t(row + std::size_t(whole.size.width) * 4));
        }
        return area;
    }

private:
    // The index of the pixel's first byte. In a window 800 wide, the point (3, 2) gives (2 * 800 +
    // 3) * 4 = 6412. Fractions are cut off, so every point within a pixel finds the same bytes.
    std::size_t Offset(CGPoint root) const {
        const int x = int(root.x);
        const int y = int(root.y);
        EXPECT_TRUE(x >= 0 && x < mWidth && y >= 0 && y < mHeight) << x << "," << y;
        return (std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4;
    }

    WindowRef mWindow;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mPixels;
    CGContextRef mContext = nullptr;
};

// Runs the whole application on a new document, with one task that has a box in every day and one
// that has no events. Tests act through the outline, the month or the document, pump the events,
// then paint only what was marked for display into mScreen and look at its pixels.
class CalendarSelectionTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // The program's preferences and data in the test's own folder.
        mData.emplace("XDG_DATA_HOME", PathOf("data").c_str());
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
        mWindow = dynamic_cast<MerrowWindow*>(
            mApplication->GetDocumentOpener().MakeNewDocument(true)->GetWindow());
        // A fatal failure here skips the test's body, but TearDown still runs, so it must cope
        // with members that were never set.
        ASSERT_NE(mWindow, nullptr);
        mDocument = &mWindow->GetMerrowDocument();
        // A task with an event every day, in every cell of the month.
        mWalk = mDocument->CreateWish(MacFramework::String::UTF8("Walk the dog"), Wish(), 0);
        mWalk->SetWishScheduleType(kScheduleByCalendar);
        // Begins a month before the clock's date, so the daily repeat fills all of March, and
        // April too when a test moves on to the next month.
        mWalkEvent =
            mDocument->CreateAppointment(mWalk->GetWishID(), Date(2026, 2, 1, 7, 0), true, 0);
        mWalkEvent->SetRepeatType(kRepeatDaily);
        mPlain = mDocument->CreateWish(MacFramework::String::UTF8("Read a book"), mWalk, 0);
        mDriver.Pump();
        mScreen = std::make_unique<Screen>(mWindow->GetWindowRef());
        // The picture that all later calls of Paint build on. Whatever they leave alone keeps
        // these pixels, which is how a missing repaint comes to light.
        mScreen->PaintWhole();
        // The tests click in these rows, so both must be in view in a window of the default size.
        ASSERT_FALSE(CGRectIsEmpty(RowOf(mWalk))) << "the task's row is out of sight";
        ASSERT_FALSE(CGRectIsEmpty(RowOf(mPlain))) << "the task's row is out of sight";
    }
    // Undoes SetUp in reverse. The application goes while the two variables still point into the
    // scratch folder, and the folder's own TearDown comes last.
    void TearDown() override {
        mScreen.reset();
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
        mConfig.reset();
        mData.reset();
        ScratchFolder::TearDown();
    }

    Outline& TheOutline() { return mWindow->GetOutlinePanel().GetOutline(); }
    MonthView& Month() { return mWindow->GetMonthPanel().GetMonthView(); }
    CGRect RowOf(const Wish& wish) { return TheOutline().GetWishBounds(wish.GetWishID()); }

    // Looks the row up anew at each call, since earlier changes may have moved it. The pump lets
    // the click take effect before the caller paints. A failed ASSERT leaves only this helper; the
    // test goes on with the failure recorded.
    void ClickWidget(const Wish& wish, Outline::WidgetCode widget, UInt32 modifiers = 0) {
        const CGRect row = RowOf(wish);
        CGRect bounds{};
        ASSERT_TRUE(TheOutline().GetWidgetBounds(wish, row, widget, bounds)) << widget;
        ASSERT_FALSE(CGRectIsEmpty(bounds)) << widget;
        mDriver.Click(TheOutline().GetControlRef(), Middle(bounds), modifiers);
        mDriver.Pump();
    }

    // The shown boxes of the task's dates, day by day of the month.
    std::vector<std::pair<AppointmentList*, CGRect>> BoxesOf(const Wish& wish) {
        // Takes only the first GetShownCount() layouts, as a crowded list may have laid out more
        // than it shows. The frames are in each list's own coordinates; use InRoot before looking
        // up pixels.
        std::vector<std::pair<AppointmentList*, CGRect>> boxes;
        for (int day = 1; day <= Month().DaysInMonth(); ++day) {
            AppointmentList& list = Month().GetDayList(day);
            const auto& infos = list.GetLayoutInfos();
            for (std::size_t i = 0; i < list.GetShownCount(); ++i) {
                if (infos[i].mAppointment->GetWishID() == wish.GetWishID()) {
                    boxes.emplace_back(&list, infos[i].mFrame);
                }
            }
        }
        return boxes;
    }
    CGRect InRoot(AppointmentList& list, CGRect rect) {
        HIViewConvertRect(&rect, list.GetControlRef(), HIViewGetRoot(mWindow->GetWindowRef()));
        return rect;
    }
    void ClickBox(int day, UInt32 modifiers = 0) {
        AppointmentList& list = Month().GetDayList(day);
        for (const auto& [boxList, frame] : BoxesOf(mWalk)) {
            if (boxList == &list) {
                mDriver.Click(list.GetControlRef(), Middle(frame), modifiers);
                mDriver.Pump();
                return;
            }
        }
        FAIL() << "no box of the task on day " << day;
    }
    // A point of the day's list that no box covers.
    CGPoint EmptyPlace(AppointmentList& list) {
        HIRect bounds{};
        HIViewGetBounds(list.GetControlRef(), &bounds);
        // Two points inside the corner, because CGRectContainsPoint counts the far edges as
        // outside. The expectations below fail if a box or the count of hidden events ever reaches
        // this place.
        const CGPoint corner = CGPointMake(CGRectGetMaxX(bounds) - 2, CGRectGetMaxY(bounds) - 2);
        for (const auto& info : list.GetLayoutInfos()) {
            EXPECT_FALSE(CGRectContainsPoint(info.mFrame, corner));
        }
        EXPECT_FALSE(CGRectContainsPoint(list.GetMoreFrame(), corner));
        return corner;
    }

    // The task's box filled as its section's colour is, opaque when the
    // task is selected and half as much otherwise, in every day.
    void ExpectWalkHighlighted(bool highlighted) {
        const RGBColor colour = mDocument->GetWishColor(mWalk);
        const auto component = [&](unsigned short c) {
            const double value = c / 65535.0;
            // Half strength over white is the mean of the colour and 1. A component of 13107 is
            // 0.2: selected it gives 0.2 * 255 = 51, otherwise (0.2 + 1) / 2 * 255 = 153.
            return int(std::lround((highlighted ? value : (value + 1) / 2) * 255));
        };
        const auto boxes = BoxesOf(mWalk);
        // Also keeps the loop below from passing because there was nothing to check.
        ASSERT_EQ(boxes.size(), std::size_t(Month().DaysInMonth())) << "a box every day";
        for (const auto& [list, frame] : boxes) {
            // Inside the fill, left of the text.
            const std::uint32_t pixel = mScreen->At(
                InRoot(*list, CGRectMake(frame.origin.x + 3, Middle(frame).y, 1, 1)).origin);
            SCOPED_TRACE(list->GetStartTime().GetValue());
            // The margin of 2 leaves room for rounding when the colour is blended.
            EXPECT_NEAR(int(pixel >> 16 & 0xFF), component(colour.red), 2);
            EXPECT_NEAR(int(pixel >> 8 & 0xFF), component(colour.green), 2);
            EXPECT_NEAR(int(pixel & 0xFF), component(colour.blue), 2);
        }
    }

    // The month as the screen shows it, against the window drawn afresh,
    // every list laid out anew.
    void ExpectMonthAsDrawnAfresh() {
        // Must come first: it brings in only what the program marked for display. Forgetting the
        // measures or drawing the whole window before it could hide a box that was left stale.
        mScreen->Paint();
        HIRect month{};
        HIViewGetBounds(Month().GetControlRef(), &month);
        HIViewConvertRect(&month, Month().GetControlRef(), HIViewGetRoot(mWindow->GetWindowRef()));
        AppointmentList::ForgetTextMeasures();
        Screen fresh(mWindow->GetWindowRef());
        fresh.PaintWhole();
        EXPECT_TRUE(mScreen->Area(month) == fresh.Area(month))
            << "the month shown differs from the month drawn afresh";
    }

    // Optional, because the folder they point into exists only once ScratchFolder::SetUp has run,
    // and because TearDown has to end them at a set moment.
    std::optional<ScopedEnvironment> mData;
    std::optional<ScopedEnvironment> mConfig;
    // Made with the fixture, so time already stands still when SetUp starts the application. The
    // days the tests click and name are in March 2026, the month of this date.
    const FixedClock mClock{Date(2026, 3, 2, 10, 0)};
    CarbonDriver mDriver;
    std::unique_ptr<MerrowApplication> mApplication;
    // Not owned here: closing the document windows in TearDown ends the window and the document,
    // and neither pointer may be used afterwards.
    MerrowWindow* mWindow = nullptr;
    MerrowDocument* mDocument = nullptr;
    Wish mWalk;
    Wish mPlain;
    RefcountedReference<AppointmentRecord> mWalkEvent;
    std::unique_ptr<Screen> mScreen;
};

} // namespace

TEST_F(CalendarSelectionTest, EveryWayOfSelectingShowsTheTasksDatesAsSelected) {
    enum Selected { kNothing, kWalk, kWalkEvent, kPlain };
    // One way to select: the selection to start from, the input to give, and the selection
    // expected. kWalk means the task itself is selected, kWalkEvent its event; both highlight the
    // same boxes.
    struct Door {
        const char* name;
        Selected before;
        std::function<void()> select;
        Selected after;
    };
    const Door doors[] = {
        {"the task's name in the outline", kPlain, [&] { ClickWidget(mWalk, Outline::kName); },
         kWalk},
        {"the task's date in the outline", kPlain, [&] { ClickWidget(mWalk, Outline::kDueDate); },
         kWalk},
        {"the task's colour strip in the outline", kNothing,
         [&] { ClickWidget(mWalk, Outline::kColorStrip); }, kWalk},
        {"another task's name in the outline", kWalk, [&] { ClickWidget(mPlain, Outline::kName); },
         kPlain},
        {"the down arrow from the task above", kNothing,
         [&] {
             // A clone, so that the search does not move the outline's own cursor.
             std::unique_ptr<WishCursor> cursor = TheOutline().GetCursor()->Clone();
             cursor->GotoFirst();
             Wish above;
             // Stops at the walk with the row before it in above: for rows A, B, walk, that is B.
             // One press of the down arrow from there must reach the walk, which therefore cannot
             // be the first row.
             for (; cursor->IsCursorValid() && cursor->GetWish() != mWalk; cursor->Next()) {
                 above = cursor->GetWish();
             }
             ClickWidget(above, Outline::kColorStrip);
             mDriver.PressKey(kDownArrowCode, 31);
             mDriver.Pump();
         },
         kWalk},
        {"an event's box in the month", kPlain, [&] { ClickBox(10); }, kWalkEvent},
        {"an event's box with Option", kWalkEvent, [&] { ClickBox(11, kOption); }, kWalk},
        {"an empty place in a day", kWalk,
         [&] {
             AppointmentList& list = Month().GetDayList(20);
             mDriver.Click(list.GetControlRef(), EmptyPlace(list));
             mDriver.Pump();
         },
         kNothing},
    };
    // All doors share one window, so each sets its own starting selection rather than rely on what
    // the door before it left.
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        switch (door.before) {
        case kNothing:
            mDocument->Deselect();
            break;
        case kWalk:
            mDocument->Select(mWalk);
            break;
        case kWalkEvent:
            // The date names one occurrence of the daily event, so its time must be the event's
            // own, 7:00.
            mDocument->Select(mWalkEvent, Date(2026, 3, 4, 7, 0), false);
            break;
        case kPlain:
            mDocument->Select(mPlain);
            break;
        }
        // Settles and paints the starting selection first. Otherwise its pending repaint would
        // still be due when the door is tried, and could cover for one the door failed to ask for.
        mDriver.Pump();
        mScreen->Paint();
        door.select();
        mScreen->Paint();
        const Selection& selection = mDocument->GetSelection();
        switch (door.after) {
        case kNothing:
            EXPECT_TRUE(selection.IsEmpty());
            break;
        case kWalk:
            EXPECT_EQ(selection.GetWish(), mWalk);
            break;
        case kWalkEvent:
            EXPECT_EQ(selection.GetAppointment(), mWalkEvent);
            break;
        case kPlain:
            EXPECT_EQ(selection.GetWish(), mPlain);
            break;
        }
        // Every occurrence of a selected event shows as selected.
        ExpectWalkHighlighted(door.after == kWalk || door.after == kWalkEvent);
        // The colours checked above show that the highlight is right; this shows that nothing else
        // in the month is stale. The comparison alone would pass if both pictures were wrong in
        // the same way.
        ExpectMonthAsDrawnAfresh();
    }
}

// Plants pixels that the program would never draw and checks that they outlive a selection. Any
// repaint reaching them, even one giving the same picture as before, would wipe them out.
TEST_F(CalendarSelectionTest, ASelectionRepaintsOnlyTheBoxesItChanges) {
    ClickWidget(mPlain, Outline::kName);
    mScreen->Paint();
    // Marks where the selection changes nothing: a day's empty place and
    // its number.
    AppointmentList& list = Month().GetDayList(12);
    const CGPoint empty =
        InRoot(list, CGRectMake(EmptyPlace(list).x, EmptyPlace(list).y, 1, 1)).origin;
    HIRect bounds{};
    HIViewGetBounds(list.GetControlRef(), &bounds);
    // Four points above the list's top edge, so this pixel lies outside the list, in the part of
    // the cell that belongs to the month view.
    const CGPoint number =
        InRoot(list, CGRectMake(bounds.origin.x + 2, bounds.origin.y - 4, 1, 1)).origin;
    constexpr std::uint32_t kMarker = 0xFF123456;
    mScreen->Mark(empty, kMarker);
    mScreen->Mark(number, kMarker);
    // If the marks had not landed, the checks at the end would say nothing about repainting.
    ASSERT_EQ(mScreen->At(empty), kMarker);
    ASSERT_EQ(mScreen->At(number), kMarker);

    ClickWidget(mWalk, Outline::kName);
    mScreen->Paint();
    // Shows that a repaint did happen, day 12's box included, so the marks did not survive merely
    // because nothing was drawn.
    ExpectWalkHighlighted(true);
    EXPECT_EQ(mScreen->At(empty), kMarker) << "the day's empty place was painted again";
    EXPECT_EQ(mScreen->At(number), kMarker) << "the day's number was painted again";
}

// The changes add up in one window and their order matters: the event must be deleted before it
// can come back, and the last three act on what the earlier ones left.
TEST_F(CalendarSelectionTest, TheBoxesFollowEveryChangeOfWhatTheyShow) {
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"the task renamed", [&] { mWalk->SetName(MacFramework::String::UTF8("Jog")); }},
        {"the event an hour later", [&] { mWalkEvent->SetStartTime(Date(2026, 2, 1, 8, 0)); }},
        {"the event an hour long", [&] { mWalkEvent->SetDuration(Minutes(60)); }},
        {"an event added",
         [&] {
             mDocument->CreateAppointment(mPlain->GetWishID(), Date(2026, 3, 12, 6, 0), true, 0);
         }},
        {"the event deleted", [&] { mWalkEvent->Delete(); }},
        {"the event back", [&] { mWalkEvent->Undelete(); }},
        {"the next month",
         [&] {
             HICommand next{};
             next.commandID = 'NxtM';
             mWindow->GetMonthPanel().ProcessCommand(next, 0);
         }},
        {"the window narrower",
         [&] {
             Rect bounds{};
             GetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
             // Only the right edge moves, so the month keeps its top left place and has the same
             // coordinates in mScreen, which keeps its first size, and in the smaller fresh
             // bitmap. A wider or taller window could reach beyond mScreen.
             bounds.right = short(bounds.right - 60);
             SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
         }},
        {"a rename told at a sync's end",
         [&] {
             // The rename falls between the aggregator's start and SyncSucceeded, and the
             // aggregator is gone before the loop pumps and compares.
             Vantrell::Merrow::ContextAggregator sync(*mDocument, {});
             mWalk->SetName(MacFramework::String::UTF8("Swim"));
             sync.SyncSucceeded();
         }},
    };
    mDocument->Select(mWalk);
    mDriver.Pump();
    mScreen->Paint();
    // The screen is never painted whole between changes, so pixels left stale by one can fail the
    // later ones too; the first change named in the failures is the one to look at.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        mDriver.Pump();
        ExpectMonthAsDrawnAfresh();
    }
}
