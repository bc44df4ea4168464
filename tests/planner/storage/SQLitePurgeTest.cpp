// Purging and destroying on a SQLite document, read back with the sqlite3
// program: purged tasks and old completions leave the file, archived tasks
// stay as rows, and a purge that is cancelled half-way changes nothing.
#include "Engine/CompletionRecord.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <string>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;

namespace {

const Time kNow = Date(2024, 5, 15, 10, 30);
const Minutes kHorizon(1440 * 30);

class StepCounter : public ProgressMonitor {
public:
    explicit StepCounter(int cancelAt = 0)
        : mCancelAt(cancelAt) {}
    void Step() override {
        if (++mSteps == mCancelAt) {
            throw UserCanceled();
        }
    }
    int mSteps = 0;
    int mCancelAt;
};

class SQLitePurgeTest : public SQLiteDocumentFixture {
protected:
    // "Old" was done before the horizon, "Recent" after it, "Open" is not
    // done; each done task has its completion, and a deleted place and a
    // deleted event wait to be destroyed.
    void Prepare(SQLiteContext& context) {
        context.SetPurgeHorizon(kHorizon);
        OutlineFixture outline(context, "Old1 Child2 Recent1 Open1");
        for (const char* name : {"Old", "Child"}) {
            outline[name]->SetWishIsDone(true);
            outline[name]->SetWishLastDone(kNow - kHorizon - Minutes(60));
        }
        outline["Recent"]->SetWishIsDone(true);
        outline["Recent"]->SetWishLastDone(kNow - Minutes(60));
        {
            FixedClock then(kNow - kHorizon - Minutes(60));
            context.CreateCompletion(1, outline["Old"]->GetWishID());
        }
        {
            FixedClock then(kNow - Minutes(60));
            context.CreateCompletion(2, outline["Recent"]->GetWishID());
        }
        context.CreatePlace(String::UTF8("Closed shop"), 77)->Delete(kPlaceAnywhere);
        context.CreateAppointment(outline["Open"]->GetWishID(), kNow, true, 88)->Delete();
    }
};

TEST_F(SQLitePurgeTest, PurgedTasksAndOldCompletionsLeaveTheFile) {
    struct Row {
        const char* mName;
        RecordExistence mMode;
        // Rows of wishes by name and existence after the purge and the
        // destruction of what is deleted.
        const char* mWishes;
    };
    const Row rows[] = {
        {"deleting", kRecordDeleted, "Open:0 Recent:0"},
        {"archiving", kRecordArchived, "Child:2 Old:2 Open:0 Recent:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(kNow);
        const auto path = PathOf("purge.mwsql");
        std::filesystem::remove(path);
        SQLiteContext context(path.c_str(), false);
        Prepare(context);
        StepCounter progress;
        context.PurgeCompletedTasks(progress, row.mMode);
        context.DestroyUnnecessaryRecords(false);
        EXPECT_EQ(DescribeOutline(context),
                  row.mMode == kRecordDeleted ? "Recent1 Open1" : "Old1~ Child2~ Recent1 Open1");
        EXPECT_EQ(One(path, "SELECT group_concat(name || ':' || existence, ' ') FROM (SELECT "
                            "name, existence FROM wishes ORDER BY name)"),
                  row.mWishes);
        EXPECT_EQ(One(path, "SELECT group_concat(modStamp) FROM completions"), "2");
        EXPECT_EQ(One(path, "SELECT count(*) FROM places"), "0");
        EXPECT_EQ(One(path, "SELECT count(*) FROM appointments"), "0");
        EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F(SQLitePurgeTest, ACancelledPurgeChangesNothing) {
    FixedClock clock(kNow);
    const auto path = PathOf("cancel.mwsql");
    SQLiteContext context(path.c_str(), false);
    Prepare(context);
    const std::string query = "SELECT * FROM wishes ORDER BY wishID; SELECT * FROM completions";
    const std::string before = Sql(path, query);
    // The walk reaches "Open" after "Old" was purged.
    StepCounter progress(4);
    EXPECT_THROW(context.PurgeCompletedTasks(progress, kRecordDeleted),
                 ProgressMonitor::UserCanceled);
    EXPECT_EQ(Sql(path, query), before);
    EXPECT_EQ(DescribeOutline(context), "Old1 Child2 Recent1 Open1");
}

} // namespace
