// The sample a new desktop document starts with: where its two events fall
// on each day of the week, what it holds, and its whole content as a golden
// text.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "Support/TestData.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/SampleDescription.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Appointment = Context::Appointment;

// Checks the sample that a desktop document is filled with when its constructor is passed true.
// Each test fixes the clock first, because the sample's event dates are derived from the current
// day while the document is being constructed. One test moves the clock through the week and
// compares event dates, one counts the content and looks for traces of undo, and one compares a
// full text description with a stored file. The helper here returns an empty list for an unknown
// task name, so a renamed sample task shows up as a wrong count.
std::vector<Appointment> AppointmentsOf(Context& context, const char* taskName) {
    std::vector<Appointment> appointments;
    if (Wish wish = context.FindWishByName(taskName)) {
        context.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
    }
    return appointments;
}

using TestSupport::FormatMinute;

struct WeekdayRow {
    const char* mName;
    Time mNow;
    Time mWeeklyStart;
    Time mMonthlyStart;
    // The first meeting not yet past at mNow, which differs from mWeeklyStart once this week's
    // meeting is over.
    Time mWeeklyNext;
};

TEST(SampleData, EventsFallOnTheWeekOfTheDayTheDocumentIsMade) {
    // 2024-05-12 is a Sunday. The weekly meeting is on the Tuesday of the
    // current week, the dinner party on the Saturday of the next.
    const Time tuesday = Date(2024, 5, 14, 10, 0);
    const Time nextTuesday = Date(2024, 5, 21, 10, 0);
    const Time saturday = Date(2024, 5, 25, 19, 0);
    // The week runs from Sunday to Saturday, so 12 May at noon and 18 May at 23:59 give the same
    // two dates. The two Tuesday rows lie on either side of the 10:00 meeting: the start stays on
    // the 14th, but the next occurrence moves to the 21st. For 28 December the current week's
    // Tuesday is the 24th, and the next week's Saturday falls on 4 January.
    const std::vector<WeekdayRow> rows = {
        {"Sunday", Date(2024, 5, 12, 12, 0), tuesday, saturday, tuesday},
        {"Monday", Date(2024, 5, 13, 12, 0), tuesday, saturday, tuesday},
        {"Tuesday before the meeting", Date(2024, 5, 14, 9, 0), tuesday, saturday, tuesday},
        {"Tuesday after the meeting", Date(2024, 5, 14, 12, 0), tuesday, saturday, nextTuesday},
        {"Wednesday", Date(2024, 5, 15, 0, 0), tuesday, saturday, nextTuesday},
        {"Thursday", Date(2024, 5, 16, 12, 0), tuesday, saturday, nextTuesday},
        {"Friday", Date(2024, 5, 17, 12, 0), tuesday, saturday, nextTuesday},
        {"Saturday late", Date(2024, 5, 18, 23, 59), tuesday, saturday, nextTuesday},
        {"Saturday across the year's end", Date(2024, 12, 28, 8, 0), Date(2024, 12, 24, 10, 0),
         Date(2025, 1, 4, 19, 0), Date(2024, 12, 31, 10, 0)},
    };
    for (const WeekdayRow& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(row.mNow);
        DesktopContext context(true);
        const std::vector<Appointment> weekly =
            AppointmentsOf(context, "Attend weekly project meetings");
        const std::vector<Appointment> monthly =
            AppointmentsOf(context, "Have a dinner party once a month");
        // These stop the test before the first elements are used, since indexing an empty vector
        // is undefined.
        ASSERT_EQ(weekly.size(), 1U);
        ASSERT_EQ(monthly.size(), 1U);
        EXPECT_EQ(FormatMinute(weekly[0]->GetStartTime()), FormatMinute(row.mWeeklyStart));
        EXPECT_EQ(FormatMinute(monthly[0]->GetStartTime()), FormatMinute(row.mMonthlyStart));
        const WishID meetings = weekly[0]->GetWishID();
        EXPECT_EQ(FormatMinute(context.NextOccurrence(meetings, row.mNow)),
                  FormatMinute(row.mWeeklyNext));
    }
}

TEST(SampleData, HoldsItsPlacesSectionsEventsAndDoneTasksWithoutUndoHistory) {
    FixedClock clock(Date(2024, 5, 15, 12, 0));
    DesktopContext context(true);
    EXPECT_EQ(context.CountExistingPlaces(), 7);
    EXPECT_EQ(context.CountWishes(), 32U);
    EXPECT_EQ(context.CountAllAppointments(), 2U);
    int sections = 0;
    // NextSection steps over the top-level sections only, whereas Next in the loop below visits
    // the whole outline. The order of the done names is therefore outline order.
    for (Wish w = context.FindFirstWish(); w; w = w->NextSection()) {
        ++sections;
    }
    EXPECT_EQ(sections, 5);
    std::vector<std::string> done;
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        if (w->IsDone()) {
            done.push_back(w->GetName().to_utf8());
        }
    }
    EXPECT_EQ(done, (std::vector<std::string>{"Install Merrow", "Read a book", "Sleep"}));
    EXPECT_EQ(TestSupport::OutlineProblems(context), "");
    MacFramework::String undoName;
    EXPECT_FALSE(context.GetActionQueue().CurrentUndoActionName(undoName));
    EXPECT_EQ(context.GetActionQueue().GetPendingAction(), nullptr);
    // The document counts as unmodified by the serial number it records.
    EXPECT_EQ(context.GetActionQueue().GetCurrentSerialNumber(),
              DesktopContext(false).GetActionQueue().GetCurrentSerialNumber());
    // A place's tasks include those at the places it includes.
    const Place mall = context.FindPlace(MacFramework::String::UTF8("shopping mall"));
    ASSERT_TRUE(mall);
    EXPECT_EQ(mall->GetIncludedPlaces().size(), 2U);
}

TEST(SampleData, MatchesTheGoldenText) {
    FixedClock clock(Date(2024, 5, 15, 12, 0));
    DesktopContext context(true);
    const std::string text = TestSupport::DescribeSample(context);
    const std::filesystem::path path = TestDataPath("SampleData.txt");
    // With the variable set, the file is rewritten from the current output and the comparison
    // below then passes by construction, so the changed file itself needs reading. The temporary
    // stream closes at the end of its statement, before the file is opened again.
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Binary mode on both sides keeps line endings untouched. A file that cannot be opened leaves
    // the golden text empty, so the test fails on the comparison.
    std::ifstream file(path, std::ios::binary);
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(text, golden.str()) << "golden file " << path;
}

} // namespace
