// Fault injection: a wrapping VFS fails the Nth write or sync, for every N,
// while the data set performs an edit, a To Do list update, a repair or
// fills a new file with the sample.
// Afterwards the file passes its integrity check, holds what it held
// before, and the records held in memory equal their rows.
#include "Engine/PlaceRecord.h"
#include "Engine/Transaction.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "planner/support/FaultyVFS.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace {

using TestSupport::FaultyVFS;

// Replays a scenario against a freshly built file, moving the fault one write or sync further each
// round, until a round gets through without an exception. Each failed round is compared with a
// dump taken just before the fault was armed. Tests with an open data set share one loop and
// supply the preparation, the scenario and, if they keep records, a release step. The sample test
// has its own loop, because there the constructor is the scenario.
class SQLiteFaultTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        FaultyVFS::Install();
        FaultyVFS::Disarm();
    }

    std::string Dump(const std::filesystem::path& path) {
        // Each table is sorted by its key columns, so that two dumps can be compared as plain
        // text. One row of globals is left out and may differ after a failure.
        return Sql(path, "SELECT * FROM wishes ORDER BY wishID, contextID;"
                         "SELECT * FROM places ORDER BY placeID;"
                         "SELECT * FROM includedPlaces ORDER BY includedPlaceID;"
                         "SELECT * FROM appointments ORDER BY appointmentID, contextID;"
                         "SELECT * FROM appointmentExceptions ORDER BY parentAppointmentID;"
                         "SELECT * FROM completions ORDER BY wishID, completionTime;"
                         "SELECT * FROM globals WHERE id <> 14 ORDER BY id;");
    }

    // Runs the scenario once per write and sync it makes, failing that one.
    // Records the scenario holds across it are let go by release before
    // their data set ends.
    void RunUnderEveryFault(
        const std::function<void(SQLiteContext&)>& prepare,
        const std::function<void(SQLiteContext&)>& scenario,
        const std::function<void()>& release = [] {}) {
        const auto path = PathOf("faults.mwsql");
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(failAt);
            std::filesystem::remove(path);
            SQLiteContext context(path.c_str(), false);
            prepare(context);
            // Taken after the preparation and before arming, so the preparation's own writes are
            // neither counted nor expected to be undone.
            const std::string before = Dump(path);
            FaultyVFS::Arm("", failAt, true);
            bool failed = false;
            try {
                scenario(context);
            } catch (const std::exception&) {
                // An exception is the only sign that the fault was hit. A scenario that swallowed
                // it would end the loop as if it had finished.
                failed = true;
            }
            // Disarmed before the checks, which must not meet a fault themselves.
            FaultyVFS::Disarm();
            if (!failed) {
                release();
                // A scenario making N writes and syncs fails in rounds 1 to N and finishes in
                // round N + 1, so finishing in round 1 means no fault was ever reached.
                EXPECT_GT(failAt, 1) << "the scenario wrote nothing";
                return;
            }
            EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(Dump(path), before);
            for (auto all = context.AllWishes(); all->IsValid(); all->Next()) {
                const Wish wish = all->GetWish();
                // An annotation shares its task's wishID under another contextID, so contextID 0
                // picks the task's own row.
                EXPECT_EQ(
                    One(path, "SELECT name FROM wishes WHERE contextID = 0 AND wishID = " +
                                  std::to_string(static_cast<std::int64_t>(wish->GetWishID()))),
                    wish->GetName().to_utf8());
            }
            release();
            // Bounds a scenario that fails every time: the loop gives up at round 200.
            ASSERT_LT(failAt, 200);
        }
    }
};

void TwoTasksAndAPlace(SQLiteContext& context) {
    context.CreateBlankWish(1)->SetName(MacFramework::String::UTF8("One"));
    context.CreateBlankWish(2)->SetName(MacFramework::String::UTF8("Two"));
    context.CreatePlace(MacFramework::String::UTF8("Office"), 10);
}

TEST_F(SQLiteFaultTest, AnEditRollsBackWhole) {
    // Lives outside the rounds so that all three functions reach the same handle.
    Wish held;
    RunUnderEveryFault(
        [&](SQLiteContext& context) {
            TwoTasksAndAPlace(context);
            held = context.FindWish(1);
        },
        [&](SQLiteContext& context) {
            auto transaction = context.NewTransaction();
            // Edits through a handle taken before the transaction, so the rollback has to restore
            // a record already in use.
            held->SetName(MacFramework::String::UTF8("Renamed"));
            context.CreateBlankWish(3)->SetName(MacFramework::String::UTF8("Three"));
            context.FindPlace(PlaceID{10})->SetIncludedPlaces({1, 2, 3});
            // Changes the key after child rows were written under the old one, so a failure may
            // fall between the parent row and its children.
            context.FindPlace(PlaceID{10})->StorePlaceID(11);
            transaction->Commit();
        },
        [&] { held = Wish(); });
}

TEST_F(SQLiteFaultTest, ATodoListUpdateRollsBackWhole) {
    RunUnderEveryFault(TwoTasksAndAPlace, [](SQLiteContext& context) { context.UpdateToDoList(); });
}

TEST_F(SQLiteFaultTest, ARepairRollsBackWhole) {
    RunUnderEveryFault(
        [](SQLiteContext& context) {
            TwoTasksAndAPlace(context);
            // Both stores belong to the preparation, so a failed repair must come back to them and
            // not to the blank tasks.
            context.SetGlobal(SQLiteContext::kRepairLevel, 1);
            context.FindWish(1)->StoreDesiredCredits(5.0);
        },
        [](SQLiteContext& context) { context.PerformRepair(); });
}

TEST_F(SQLiteFaultTest, ASampleThatFailsLeavesNoPartOfItBehind) {
    const auto path = PathOf("sample.mwsql");
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        std::filesystem::remove(path);
        {
            // The file with its schema and nothing else.
            SQLiteContext empty(path.c_str(), false);
        }
        // The schema has to exist already, or the dump would find no tables to read.
        const std::string before = Dump(path);
        FaultyVFS::Arm("", failAt, true);
        bool failed = false;
        try {
            SQLiteContext context(path.c_str(), true);
        } catch (const std::exception&) {
            failed = true;
        }
        FaultyVFS::Disarm();
        if (!failed) {
            EXPECT_GT(failAt, 1) << "the sample wrote nothing";
            EXPECT_EQ(One(path, "SELECT count(*) FROM wishes"), "32");
            return;
        }
        EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Dump(path), before);
        ASSERT_LT(failAt, 200);
    }
}

} // namespace
