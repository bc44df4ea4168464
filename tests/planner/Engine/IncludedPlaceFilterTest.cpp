// The included-place filter and the alarm cursor over the To Do list.
#include "Engine/IncludedPlaceFilter.h"
#include "Engine/AlarmCursor.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::OutlineFixture;
using Vantrell::Merrow::AlarmCursor;
using Vantrell::Merrow::IncludedPlaceFilter;
using Vantrell::Merrow::IncludedPlaceFilterMonitor;

namespace {

// A Monday.
const Time kMorning = Date(2026, 3, 2, 10, 0);
const Time kEvening = Date(2026, 3, 2, 20, 0);

// Counts the calls instead of setting a flag, so that a test can tell no call, exactly one call
// and repeated calls apart. The inherited constructor takes the filter to be watched.
class CountingFilterMonitor : public IncludedPlaceFilterMonitor {
public:
    using IncludedPlaceFilterMonitor::IncludedPlaceFilterMonitor;
    void IncludedPlaceFilterChanged() override { ++mChanges; }
    int mChanges = 0;
};

class PlaceFilterTest : public ::testing::Test {
protected:
    PlaceFilterTest() {
        // Home is always open and includes the shop; the shop is always
        // closed and includes the office; the office is open 9 to 17 on
        // weekdays.
        mHome = mContext.CreatePlace(String::UTF8("Home"), 0);
        mOffice = mContext.CreatePlace(String::UTF8("Office"), 0);
        mShop = mContext.CreatePlace(String::UTF8("Shop"), 0);
        // The week is closed first and the range then opens days 1 to 5 from minute 540 to minute
        // 1020, so the weekend stays closed. At kMorning the office is open, at kEvening it has
        // been closed for three hours.
        Hours office;
        office.SetAlwaysClosed();
        office.SetRange(1, 5, 9 * 60, 17 * 60, true);
        mOffice->SetHours(office);
        Hours closed;
        closed.SetAlwaysClosed();
        mShop->SetHours(closed);
        // The inclusions form a chain, Home to Shop to Office, with no direct link from Home to
        // Office. That lets the rows below tell direct inclusion from inclusion through another
        // place.
        mHome->AddIncludedPlace(mShop.GetPlaceID());
        mShop->AddIncludedPlace(mOffice.GetPlaceID());
    }

    // The included list with places by their initials and 0 as '0'.
    std::string Included(const IncludedPlaceFilter& filter) {
        std::string text;
        for (PlaceID id : filter.GetIncludedPlaces()) {
            Place place = mContext.FindPlace(id);
            // An ID with no place record is written as '0', which is how kPlaceAnywhere shows up
            // in the text.
            text += place ? place->GetName().to_utf8().substr(0, 1) : "0";
        }
        return text;
    }

    FixedClock mClock{kMorning};
    DesktopContext mContext{false};
    Place mHome;
    Place mOffice;
    Place mShop;
};

TEST_F(PlaceFilterTest, TheIncludedListForEachChoice) {
    struct Row {
        const char* name;
        PlaceID place;
        bool closedToo;
        Time start;
        const char* included;
        const char* passing; // of 0, Home, Office, Shop
    };
    const PlaceID home = mHome.GetPlaceID();
    const PlaceID shop = mShop.GetPlaceID();
    // An empty list has two meanings here: for "anywhere" only tasks without a place pass, while
    // for any place with closed ones included everything passes. In the home row the shop drops
    // out as closed, and the open office is not reached through it, which leaves "0H". The ID
    // 12345 belongs to no place, and the filter then acts as for any open place.
    const Row rows[] = {
        {"anywhere", kPlaceAnywhere, false, kMorning, "", "0"},
        {"any open place, morning", kPlaceAnyOpen, false, kMorning, "0HO", "0HO"},
        {"any open place, evening", kPlaceAnyOpen, false, kEvening, "0H", "0H"},
        {"any place, closed too", kPlaceAnyOpen, true, kEvening, "", "0HOS"},
        {"closed shop, open office", shop, false, kMorning, "0O", "0O"},
        {"closed shop, closed too", shop, true, kEvening, "0SO", "0OS"},
        {"home includes only the shop", home, false, kMorning, "0H", "0H"},
        {"a place that is gone", 12345, false, kMorning, "0HO", "0HO"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IncludedPlaceFilter filter(mContext, row.place, row.closedToo, row.start, row.start + 60);
        EXPECT_EQ(Included(filter), row.included);
        std::string passing;
        // The places are tried in this fixed order, so the passing text can differ from the list's
        // own order: the shop with closed places included lists "0SO" but passes "0OS".
        const std::pair<char, PlaceID> places[] = {
            {'0', kPlaceAnywhere}, {'H', home}, {'O', mOffice.GetPlaceID()}, {'S', shop}};
        for (const auto& [initial, id] : places) {
            if (filter.Passes(id)) {
                passing += initial;
            }
        }
        EXPECT_EQ(passing, row.passing);
    }
}

// The next time at which a filter made then could pass other places: an
// opening or closing of a place whose hours the filter asks.
TEST_F(PlaceFilterTest, TheNextOpeningOrClosingOfThePlacesThatMatter) {
    const Time officeCloses = Date(2026, 3, 2, 17, 0);
    struct Row {
        const char* name;
        PlaceID place;
        bool closedToo;
        Time next;
    };
    // Time() stands for no such moment. It is expected where hours are not asked, and also for
    // home: home never closes, its shop never opens, and the office's closing at 17:00 does not
    // count because home does not include the office directly.
    const Row rows[] = {
        {"anywhere", kPlaceAnywhere, false, Time()},
        {"any open place", kPlaceAnyOpen, false, officeCloses},
        {"any place, closed too", kPlaceAnyOpen, true, Time()},
        {"the shop, through the office it includes", mShop.GetPlaceID(), false, officeCloses},
        {"the shop, closed too", mShop.GetPlaceID(), true, Time()},
        {"home, always open, with the shop, always closed", mHome.GetPlaceID(), false, Time()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const IncludedPlaceFilter filter(mContext, row.place, row.closedToo, kMorning, kMorning);
        EXPECT_EQ(filter.NextOpeningOrClosing(kMorning), row.next);
    }
}

TEST_F(PlaceFilterTest, RecomputingTellsTheMonitorsOnlyOfChanges) {
    IncludedPlaceFilter filter(mContext, mShop.GetPlaceID(), false, kMorning, kMorning + 60);
    CountingFilterMonitor monitor(filter);
    // Nothing has changed since the filter was made, so recomputing gives the same list and the
    // monitor must stay silent.
    filter.RecomputeIncludedPlaces();
    filter.ChangedIncludedPlaces(mHome.Get()); // not the chosen place
    EXPECT_EQ(monitor.mChanges, 0);

    Hours closed;
    closed.SetAlwaysClosed();
    // With the office closed for good, the shop's filter loses its only open place and shrinks
    // from "0O" to "0". At least one call is asked for here, but exactly one for the inclusion
    // added below.
    mOffice->SetHours(closed);
    filter.ChangedPlaceHours(mOffice.Get());
    EXPECT_GE(monitor.mChanges, 1);
    EXPECT_EQ(Included(filter), "0");

    // Reset so that the next check counts only the calls made by the new inclusion.
    monitor.mChanges = 0;
    mShop->AddIncludedPlace(mHome.GetPlaceID());
    filter.ChangedIncludedPlaces(mShop.Get());
    EXPECT_EQ(monitor.mChanges, 1);
    EXPECT_EQ(Included(filter), "0H");

    // With closed places included, hours do not matter.
    IncludedPlaceFilter all(mContext, mShop.GetPlaceID(), true, kMorning, kMorning + 60);
    CountingFilterMonitor quiet(all);
    // The filter did not ask the office's hours when it built its list, so news of them must not
    // reach the monitor.
    all.ChangedPlaceHours(mOffice.Get());
    EXPECT_EQ(quiet.mChanges, 0);
}

TEST_F(PlaceFilterTest, TheAlarmCursorYieldsTasksWorthAnAlarm) {
    // Each task left out fails for one reason: D is done, E is at the closed shop and C has too
    // low a priority. A passes through the open office, while B and F are given no place here.
    OutlineFixture outline(mContext, "A1 B1 C1 D1 E1 F1");
    outline["A"]->StorePlaceID(mOffice.GetPlaceID());
    outline["D"]->StoreIsDone(true);
    outline["E"]->StorePlaceID(mShop.GetPlaceID());
    PriorityList list(mContext);
    // Matched by index with the names below. B at 0.5 passes and C at 0.4 does not, so the
    // cursor's minimum lies between them.
    const double priorities[] = {0.9, 0.5, 0.4, 0.7, 0.6, 0.8};
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i) {
        list.AddPriorityPair(priorities[i], outline[names[i]].GetWishID());
    }

    AlarmCursor cursor(list, kPlaceAnyOpen, kMorning, kMorning + 60);
    EXPECT_EQ(cursor.GetWish()->GetName().to_utf8(), "A");
    std::string rows;
    for (; cursor.IsCursorValid(); cursor.Next()) {
        rows += cursor.GetWish()->GetName().to_utf8();
    }
    // The tasks come in the order they were added, not by priority; sorted by priority, F at 0.8
    // would come before B at 0.5.
    EXPECT_EQ(rows, "ABF");
    EXPECT_EQ(cursor.Count(), 3);
    EXPECT_TRUE(cursor.Contains(outline["B"]));
    EXPECT_FALSE(cursor.Contains(outline["C"]));

    // The loop above left the cursor past its last entry, and Goto makes it valid again. Going to
    // F first gives the refused move to C a known position to leave unchanged.
    cursor.Goto(outline["F"].GetWishID());
    cursor.Goto(outline["C"].GetWishID()); // below the minimum
    EXPECT_EQ(cursor.GetWish()->GetName().to_utf8(), "F");
    cursor.Prev();
    EXPECT_EQ(cursor.GetWish()->GetName().to_utf8(), "B");
    // From B this reaches A, the first passing entry; the next step back finds nothing and makes
    // the cursor invalid instead of stopping at A.
    cursor.Prev();
    cursor.Prev(); // from the first passing entry
    EXPECT_FALSE(cursor.IsCursorValid());

    // At 20:00 the office is closed, so A no longer passes and B comes first. The clone has to
    // stand on the same task as its source.
    AlarmCursor late(list, kPlaceAnyOpen, kEvening, kEvening + 60);
    // Clone hands back a plain pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<WishCursor> clone(late.Clone());
    EXPECT_EQ(clone->GetWish()->GetName().to_utf8(), "B");
}

} // namespace
