// The work a SQLite file from outside may ask for: whatever another program
// added to it (computed columns, indexes by the thousand, indexes that
// compute their keys), opening, checking, mending and merging it take work
// in proportion to the file, say in words when it asks for more, and stop
// at once when the program is asked to end.
#include "storage/SQLiteBudget.h"

#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Platform/EndRequest.h"
#include "SQLiteDocumentFixture.h"
#include "Support/ScratchFolder.h"
#include "planner/support/DamagedIndex.h"
#include "storage/DesktopContext.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Vantrell::SQLite::Budget;

// The tasks' names in outline order, joined by blanks.
std::string Names(Context& context) {
    std::string names;
    for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
        names += (names.empty() ? "" : " ") + wish->GetName().to_utf8();
    }
    return names;
}

// The names, "Task 1 Task 2...", in the order of their numbers.
std::string Sorted(const std::string& names) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t second = names.find(' ', names.find(' ', at) + 1);
        words.push_back(
            names.substr(at, second == std::string::npos ? std::string::npos : second - at));
        at = second == std::string::npos ? names.size() : second + 1;
    }
    std::sort(words.begin(), words.end());
    std::string sorted;
    for (const std::string& word : words) {
        sorted += (sorted.empty() ? "" : " ") + word;
    }
    return sorted;
}

constexpr char kFiveTasks[] = "Task 1 Task 2 Task 3 Task 4 Task 5";

class SQLiteBudgetTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        std::filesystem::create_directory(PathOf("tmp"));
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", PathOf("tmp").c_str());
    }
    void TearDown() override {
        VantPlatform::SetEndRequestHandling(nullptr, nullptr);
        mTemporary.reset();
        SQLiteDocumentFixture::TearDown();
    }

    // A document of tasks named "Task 1", "Task 2"..., then the script of
    // another program run on it.
    std::filesystem::path WriteDocument(const std::string& name, int tasks,
                                        const std::string& script = {}) {
        const std::filesystem::path path = PathOf(name);
        {
            SQLiteContext context(path.c_str(), false);
            Vantrell::SQLite::Transaction transaction(context.GetDatabase());
            for (WishID id = 1; id <= static_cast<WishID>(tasks); ++id) {
                context.CreateBlankWish(id)->SetName(
                    MacFramework::String::UTF8("Task " + std::to_string(id)));
            }
            transaction.Commit();
        }
        if (!script.empty()) {
            EXPECT_EQ(Sql(path, script), "");
        }
        return path;
    }

    // Opens the file as a person's document is opened (a private copy,
    // read into a desktop data set) and as a received file is merged (in
    // place, then compacted); returns the tasks each read, and the steps
    // the merge took up to the compaction.
    struct Doors {
        std::string opened;
        std::string merged;
        std::int64_t steps = 0;
    };
    Doors ThroughEveryDoor(const std::filesystem::path& file) {
        Doors doors;
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), copy.GetBudget());
            DesktopContext document(false);
            document.CopyFrom(source);
            doors.opened = Names(document);
        }
        Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
        DesktopContext local(false);
        received.MergeInto(local, nullptr, [&] {
            local.SyncWith(received.GetData());
            received.GetData().UpdateToDoList();
        });
        doors.merged = Names(local);
        // The budget bounds the reading of the file alone: the merge and
        // the copy written back work on a database of our own.
        doors.steps = received.GetReading()->GetSteps();
        return doors;
    }

    std::unique_ptr<ScopedEnvironment> mTemporary;
};

// Another program's table with a column SQLite computes by an expression
// that asks for strings of nearly a gigabyte: no door computes it (the
// check of the file leaves that table to its program), every task is read
// and merged, and the work stays that of a small file.
TEST_F(SQLiteBudgetTest, AnotherProgramsComputedColumnIsNeverComputed) {
    // Made cheap and filled, then made costly as another program could.
    std::string cheap = "length(printf('%.*c', 1, 'x'))";
    for (int i = 1; i < 40; ++i) {
        cheap += " + length(printf('%.*c', 1, 'x'))";
    }
    const std::filesystem::path file = WriteDocument(
        "computed.mwsql", 5,
        "CREATE TABLE other (a INTEGER, b INTEGER AS (" + cheap +
            ") VIRTUAL); INSERT INTO other (a) VALUES (1), (2), (3), (4), (5); PRAGMA "
            "writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '''%.*c'', 1,', "
            "'''%.*c'', 900000000,') WHERE name = 'other'; PRAGMA writable_schema = OFF;");
    ASSERT_NE(One(file, "SELECT sql FROM sqlite_master WHERE name = 'other'").find("900000000"),
              std::string::npos);
    const Doors doors = ThroughEveryDoor(file);
    EXPECT_EQ(doors.opened, kFiveTasks);
    EXPECT_EQ(doors.merged, kFiveTasks);
    EXPECT_LT(doors.steps, 1'000'000);
    // The copy of our own that went back over the received file holds
    // only our tables.
    EXPECT_EQ(One(file, "SELECT count(*) FROM sqlite_master WHERE name = 'other'"), "0");
}

// Indexes by the thousand, on our task table and on another program's:
// reading the schema is one pass, not one per index, so four times the
// indexes take about four times the work (sixteen times, were it a pass
// per index). None is in the copy of our own that goes back over the
// received file.
TEST_F(SQLiteBudgetTest, ThousandsOfIndexesTakeWorkInProportion) {
    const auto stepsFor = [&](int indexes) {
        std::string script = "CREATE TABLE other (a INTEGER, b TEXT); INSERT INTO other VALUES "
                             "(1, 'one'), (2, 'two');";
        for (int i = 0; i < indexes; ++i) {
            script += "CREATE INDEX w" + std::to_string(i) + " ON wishes (name, wishID);";
            script += "CREATE INDEX o" + std::to_string(i) + " ON other (b, a);";
        }
        const std::string name = "indexes" + std::to_string(indexes) + ".mwsql";
        const std::filesystem::path file = WriteDocument(name, 5, script);
        const Doors doors = ThroughEveryDoor(file);
        EXPECT_EQ(doors.opened, kFiveTasks);
        EXPECT_EQ(doors.merged, kFiveTasks);
        EXPECT_EQ(One(file, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name "
                            "GLOB '[wo][0-9]*'"),
                  "0");
        return doors.steps;
    };
    const std::int64_t few = stepsFor(250);
    const std::int64_t many = stepsFor(1000);
    EXPECT_LT(many, 6 * few);
}

// A task stored under identity 0 beside another program's index whose key
// overflows for the large identities a task is given: the index is left
// out before the task is given its new identity, so SQLite never computes
// it, and every door reads every task.
TEST_F(SQLiteBudgetTest, RenumberingNeverComputesAnotherProgramsIndex) {
    const std::filesystem::path file = WriteDocument(
        "overflow.mwsql", 5,
        "UPDATE wishes SET wishID = 0 WHERE wishID = 3; CREATE INDEX overflowing ON wishes "
        "(abs(CASE WHEN wishID > 100 THEN -9223372036854775807 - 1 ELSE wishID END));");
    const Doors doors = ThroughEveryDoor(file);
    // Task 3's place in the outline is the chain repair's to find.
    EXPECT_EQ(Sorted(doors.opened), kFiveTasks);
    EXPECT_EQ(Sorted(doors.merged), kFiveTasks);
    EXPECT_FALSE(TestSupport::HasIndex(file, "overflowing"));
}

// A file that needs more work than its budget: refused in words that say
// so, at every statement (the check, a mending of indexes); SQLite's own
// words go to the log only.
TEST_F(SQLiteBudgetTest, WorkBeyondTheBudgetIsRefusedInWords) {
    const std::filesystem::path file = WriteDocument("large.mwsql", 300);
    try {
        SQLiteContext source(file.c_str(), Budget(5 * Budget::kStepsPerCheck));
        ADD_FAILURE() << "opened";
    } catch (const StorableObject::DataFormatError& error) {
        // Nothing of another program's is in the file: none is blamed.
        EXPECT_EQ(error.GetCause(), Budget(0).SpentCause());
        EXPECT_NE(error.GetCause().find("far more work"), std::string::npos);
        EXPECT_EQ(error.GetCause().find("another program may"), std::string::npos);
    }
    // Where another program added to the file, that is named as the likely
    // cause.
    const std::filesystem::path other =
        WriteDocument("other.mwsql", 300, "CREATE TABLE other (a INTEGER);");
    Budget spent(5 * Budget::kStepsPerCheck);
    try {
        Vantrell::Merrow::MendIndexes(other, spent);
        ADD_FAILURE() << "mended";
    } catch (const StorableObject::DataFormatError& error) {
        EXPECT_NE(error.GetCause().find("another program may"), std::string::npos)
            << error.GetCause();
    }
    Budget small(5 * Budget::kStepsPerCheck);
    EXPECT_THROW(Vantrell::Merrow::MendIndexes(file, small), StorableObject::DataFormatError);
    EXPECT_TRUE(small.IsSpent());
    // The budget of the file's size is enough.
    SQLiteContext source(file.c_str(), Budget::ForFile(file));
    EXPECT_EQ(source.CountWishes(), 300u);
}

// An end of the program asked for while a file from outside is checked
// stops the statement at SQLite's first look at the budget: nothing of the
// file is read past it, and the error is SQLite's interruption, not a
// refusal of the file.
TEST_F(SQLiteBudgetTest, AnEndAskedForStopsTheCheckAtOnce) {
    const std::filesystem::path file = WriteDocument("large.mwsql", 300);
    VantPlatform::SetEndRequestHandling([] { return true; }, [] {});
    Budget budget = Budget::ForFile(file);
    try {
        Vantrell::SQLite::Database database(file.c_str(), &budget);
        Vantrell::SQLite::Statement check(database, "PRAGMA quick_check");
        check.Step();
        ADD_FAILURE() << "checked";
    } catch (const Vantrell::SQLite::Exception& error) {
        EXPECT_EQ(error.GetCode() & 0xff, SQLITE_INTERRUPT);
    }
    EXPECT_LE(budget.GetSteps(), 2 * Budget::kStepsPerCheck);
    EXPECT_FALSE(budget.IsSpent());
}

// One of our tables made again by another program without row numbers:
// refused, in words that name the table.
TEST_F(SQLiteBudgetTest, OurTableWithoutRowNumbersIsRefusedInWords) {
    const std::filesystem::path file = WriteDocument(
        "withoutrowid.mwsql", 2,
        "CREATE TABLE c2 (modStamp INTEGER NOT NULL, wishID INTEGER NOT NULL, completionTime "
        "INTEGER NOT NULL, PRIMARY KEY (wishID, completionTime)) WITHOUT ROWID; DROP TABLE "
        "completions; ALTER TABLE c2 RENAME TO completions;");
    try {
        SQLiteContext source(file.c_str(), Budget::ForFile(file));
        ADD_FAILURE() << "opened";
    } catch (const StorableObject::DataFormatError& error) {
        EXPECT_NE(error.GetCause().find("\u201Ccompletions\u201D"), std::string::npos)
            << error.GetCause();
        EXPECT_NE(error.GetCause().find("row numbers"), std::string::npos) << error.GetCause();
    }
}

} // namespace
