// The sample a new SQLite document can start with: the same content as a new
// desktop document's on the same day, written through to the file, and never
// added to a file that already has tasks.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "planner/support/SampleDescription.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::DescribeSample;
using TestSupport::FormatMinute;

class SQLiteSampleDataTest : public SQLiteDocumentFixture {};

struct SampleDay {
    const char* mName;
    Time mNow;
    // Where the weekly meeting and the monthly dinner party begin.
    Time mWeekly;
    Time mMonthly;
};

TEST_F(SQLiteSampleDataTest, MatchesTheDesktopSampleAndIsInTheFile) {
    // 2024-05-12 is a Sunday.
    const SampleDay days[] = {
        {"Tuesday: the meeting is today", Date(2024, 5, 14, 8, 0), Date(2024, 5, 14, 10, 0),
         Date(2024, 5, 25, 19, 0)},
        {"Saturday: the party is in a week", Date(2024, 5, 18, 12, 0), Date(2024, 5, 14, 10, 0),
         Date(2024, 5, 25, 19, 0)},
        {"Sunday: the party is in 13 days", Date(2024, 5, 12, 12, 0), Date(2024, 5, 14, 10, 0),
         Date(2024, 5, 25, 19, 0)},
    };
    for (const SampleDay& day : days) {
        SCOPED_TRACE(day.mName);
        FixedClock clock(day.mNow);
        const auto path = PathOf("sample.mwsql");
        std::filesystem::remove(path);
        DesktopContext desktop(true);
        const std::string expected = DescribeSample(desktop);
        {
            SQLiteContext made(path.c_str(), true);
            EXPECT_EQ(DescribeSample(made), expected);
        }
        // Read back from the file alone.
        SQLiteContext reopened(path.c_str(), false);
        EXPECT_EQ(DescribeSample(reopened), expected);
        EXPECT_NE(expected.find("event " + FormatMinute(day.mWeekly) + " for 60 repeat 2"),
                  std::string::npos);
        EXPECT_NE(expected.find("event " + FormatMinute(day.mMonthly)), std::string::npos);
        EXPECT_EQ(One(path, "SELECT count(*) FROM places"), "7");
        EXPECT_EQ(One(path, "SELECT count(*) FROM includedPlaces"), "5");
        EXPECT_EQ(One(path, "SELECT count(*) FROM wishes"), "32");
        EXPECT_EQ(One(path, "SELECT count(*) FROM wishes WHERE level = 1"), "5");
        EXPECT_EQ(One(path, "SELECT count(*) FROM wishes WHERE isDone <> 0"), "3");
        EXPECT_EQ(One(path, "SELECT count(*) FROM appointments"), "2");
        EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F(SQLiteSampleDataTest, AFileWithATaskGetsNoSample) {
    const auto path = PathOf("tasks.mwsql");
    {
        SQLiteContext context(path.c_str(), false);
        context.CreateBlankWish(0)->SetName(MacFramework::String::UTF8("Mine"));
    }
    SQLiteContext context(path.c_str(), true);
    EXPECT_EQ(context.CountWishes(), 1U);
    EXPECT_EQ(context.CountExistingPlaces(), 0);
    EXPECT_EQ(One(path, "SELECT count(*) FROM places"), "0");
    EXPECT_EQ(One(path, "SELECT count(*) FROM appointments"), "0");
}

} // namespace
