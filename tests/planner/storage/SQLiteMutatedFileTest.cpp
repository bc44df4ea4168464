// Documents are outside input: randomly mutated copies of a small document
// open, or fail with the data-format error or a SQLite error, and never do
// anything worse.
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "SQLiteDocumentFixture.h"
#include "Support/AllocatedBytes.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace {

class SQLiteMutatedFileTest : public SQLiteDocumentFixture {};

TEST_F(SQLiteMutatedFileTest, MutatedCopiesOpenOrFailCleanly) {
    const auto original = PathOf("original.mwsql");
    {
        SQLiteContext context(original.c_str(), false);
        for (WishID id = 1; id <= 5; ++id) {
            context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
        }
        context.CreatePlace(MacFramework::String::UTF8("Office"), 9)->SetIncludedPlaces({1, 2});
    }
    const std::string bytes = Read(original);
    std::mt19937 random(24);
    const auto copy = PathOf("copy.mwsql");
    int opened = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = bytes;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            mutated[random() % mutated.size()] = static_cast<char>(random());
        }
        std::filesystem::remove(copy);
        Write("copy.mwsql", mutated);
        try {
            SQLiteContext context(copy.c_str(), false);
            for (auto all = context.AllWishes(); all->IsValid(); all->Next()) {
                all->GetWish()->GetName();
            }
            ++opened;
        } catch (const StorableObject::DataFormatError&) {
        } catch (const Vantrell::SQLite::Exception&) {
        } catch (const ErrorCodeException&) {
        }
    }
    EXPECT_GT(opened, 0);
}

// The tasks in chain order, as far as the links reach.
std::vector<WishID> Chain(SQLiteContext& context) {
    std::vector<WishID> ids;
    for (WishID id = context.GetFirstWishID(); id != 0 && ids.size() <= 10;) {
        const Wish wish = context.FindWish(id);
        if (!wish) {
            break;
        }
        ids.push_back(id);
        id = wish->GetNextWishID();
    }
    return ids;
}

// Records each problem and answers as told.
class RecordingChecker : public SanityChecker {
public:
    explicit RecordingChecker(bool repair)
        : mRepair(repair) {}
    bool RepairWishProblem(const char* message) override {
        SanityChecker::RepairWishProblem(message);
        mProblems.push_back(message);
        return mRepair;
    }
    bool RepairProblem(const char* message) override {
        SanityChecker::RepairProblem(message);
        mProblems.push_back(message);
        return mRepair;
    }
    std::vector<std::string> mProblems;

private:
    bool mRepair;
};

// Another program deleted a task's row and wrote a name that is not UTF-8:
// every other task is still read, in order, the bad bytes read as U+FFFD,
// and the check reports both and, when allowed, stores the repair.
TEST_F(SQLiteMutatedFileTest, ADeletedRowAndABadNameFromOutsideLoseNothing) {
    const auto file = PathOf("changed.mwsql");
    {
        SQLiteContext context(file.c_str(), false);
        for (WishID id = 1; id <= 5; ++id) {
            context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
        }
    }
    ASSERT_EQ(Sql(file,
                  "DELETE FROM wishes WHERE wishID = 2;\n"
                  "UPDATE wishes SET name = CAST(x'4F666669E365' AS TEXT) WHERE wishID = 4;\n"),
              "");
    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair);
        SQLiteContext context(file.c_str(), false);
        EXPECT_EQ(Chain(context), (std::vector<WishID>{1, 3, 4, 5}));
        EXPECT_EQ(context.FindWish(4)->GetName().to_utf8(), "Offi\xEF\xBF\xBD"
                                                            "e");
        RecordingChecker checker(repair);
        context.SanityCheck(checker);
        // The deleted task also began the next section, which the rest of
        // the check mends.
        EXPECT_EQ(
            checker.mProblems,
            (std::vector<std::string>{"Tasks missing from next chain", "Task text is not UTF-8",
                                      "Invalid next section link", "Incorrect next section link"}));
    }
    // Repaired in the file: read again, nothing is left to report.
    SQLiteContext context(file.c_str(), false);
    EXPECT_EQ(Chain(context), (std::vector<WishID>{1, 3, 4, 5}));
    RecordingChecker checker(true);
    context.SanityCheck(checker);
    EXPECT_EQ(checker.mProblems, std::vector<std::string>{});
    EXPECT_EQ(Rows(file, "SELECT prevID FROM wishes WHERE wishID = 3")[0]["prevID"], "1");
}

// Another program gave two deleted tasks next-section links that lead to
// each other, so a walk over deleted sections from the task before them
// would go round for ever: the check mends the links before any task's own
// check walks them.
TEST_F(SQLiteMutatedFileTest, DeletedSectionsLinkedInACircleDoNotHoldTheCheck) {
    const auto file = PathOf("circle.mwsql");
    {
        SQLiteContext context(file.c_str(), false);
        for (WishID id = 1; id <= 5; ++id) {
            context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
        }
    }
    ASSERT_EQ(Sql(file, "UPDATE wishes SET existence = 1 WHERE wishID IN (3, 4);\n"
                        "UPDATE wishes SET nextSectionID = 4 WHERE wishID = 3;\n"
                        "UPDATE wishes SET nextSectionID = 3 WHERE wishID = 4;\n"),
              "");
    SQLiteContext context(file.c_str(), false);
    RecordingChecker checker(true);
    context.SanityCheck(checker);
    EXPECT_EQ(checker.mProblems, std::vector<std::string>{"Incorrect next section link"});
    EXPECT_EQ(context.FindWish(3)->GetNextSectionID(), 4u);
    EXPECT_EQ(context.FindWish(4)->GetNextSectionID(), 5u);
    EXPECT_EQ(Chain(context), (std::vector<WishID>{1, 2, 3, 4, 5}));
}

// The tasks in outline order through the engine's own walks, forward and
// back; a walk longer than the file's tasks counts as going round, and
// stops.
std::vector<WishID> Walk(SQLiteContext& context, bool backward = false) {
    std::vector<WishID> ids;
    const std::uint32_t count = context.CountWishes();
    for (Wish wish = backward ? context.FindLastWish() : context.FindFirstWish();
         wish && ids.size() <= count; wish = backward ? wish->Prev() : wish->Next()) {
        ids.push_back(wish->GetWishID());
    }
    if (backward) {
        std::reverse(ids.begin(), ids.end());
    }
    return ids;
}

// Rows another program changed so that the stored outline goes wrong: a
// task's row stored twice once the key index was dropped, the last task's
// next link back to the first, the first task's previous link to the last,
// a chain that stops early beside tasks whose previous links go round or
// lead to a run that does not come back to them. Opened without the check,
// every task is read once, in the order the check rebuilds, and both walks
// end; the check reports the fault and, when allowed, stores the repair,
// after which the file reads cleanly.
TEST_F(SQLiteMutatedFileTest, DuplicatedRowsAndCircularLinksFromOutside) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> problems;
        std::vector<WishID> order{1, 2, 3, 4, 5};
    };
    const Case cases[] = {
        {"a row stored twice",
         "DROP INDEX wishIDs; INSERT INTO wishes SELECT * FROM wishes WHERE wishID = 3;",
         {"Task stored more than once"}},
        {"every row stored twice",
         "DROP INDEX wishIDs; INSERT INTO wishes SELECT * FROM wishes;",
         {"Task stored more than once"}},
        {"the last task leads back to the first",
         "UPDATE wishes SET nextID = 1 WHERE wishID = 5;",
         {"Circular next links"}},
        {"the first task's previous link is the last",
         "UPDATE wishes SET prevID = 5 WHERE wishID = 1;",
         {"Incorrect prev link"}},
        {"a place stored twice",
         "DROP INDEX placeIDs; INSERT INTO places SELECT * FROM places;",
         {"Place stored more than once"}},
        {"the chain stops early and a task left out is its own previous",
         "UPDATE wishes SET nextID = 0 WHERE wishID = 3;"
         "UPDATE wishes SET prevID = 5 WHERE wishID = 5;",
         {"Tasks missing from next chain"}},
        {"a task left out leads back to a run that does not lead to it",
         "UPDATE wishes SET nextID = 0 WHERE wishID = 3;"
         "UPDATE wishes SET prevID = 5, nextID = 0 WHERE wishID = 4;"
         "UPDATE wishes SET prevID = 0, nextID = 1 WHERE wishID = 5;",
         {"Tasks missing from next chain", "Incorrect next section link",
          "Incorrect next section link", "Incorrect next section link"},
         {1, 2, 3, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = PathOf("changed.mwsql");
        std::filesystem::remove(file);
        {
            SQLiteContext context(file.c_str(), false);
            for (WishID id = 1; id <= 5; ++id) {
                context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
            }
            context.CreatePlace(MacFramework::String::UTF8("Office"), 9);
        }
        ASSERT_EQ(Sql(file, c.script), "");
        for (const bool repair : {false, true}) {
            SCOPED_TRACE(repair);
            SQLiteContext context(file.c_str(), false);
            EXPECT_EQ(Walk(context), c.order);
            EXPECT_EQ(Walk(context, true), c.order);
            EXPECT_EQ(context.CountExistingPlaces(), 1u);
            RecordingChecker checker(repair);
            context.SanityCheck(checker);
            EXPECT_EQ(checker.mProblems, c.problems);
            EXPECT_EQ(Walk(context), c.order);
        }
        EXPECT_EQ(One(file, "SELECT count(*) FROM wishes"), "5");
        EXPECT_EQ(One(file, "SELECT count(*) FROM places"), "1");
        SQLiteContext context(file.c_str(), false);
        EXPECT_EQ(Walk(context), c.order);
        RecordingChecker checker(true);
        context.SanityCheck(checker);
        EXPECT_EQ(checker.mProblems, std::vector<std::string>{});
    }
}

// The program reads a SQLite document by copying it into a desktop data
// set, with the check first or without it: both end on a circular file.
TEST_F(SQLiteMutatedFileTest, CopyingACircularFileEnds) {
    const auto file = PathOf("circular.mwsql");
    {
        SQLiteContext context(file.c_str(), false);
        for (WishID id = 1; id <= 5; ++id) {
            context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
        }
    }
    ASSERT_EQ(Sql(file, "UPDATE wishes SET nextID = 1 WHERE wishID = 5;"
                        "UPDATE wishes SET prevID = 5 WHERE wishID = 1;"),
              "");
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        // In a child bounded by an alarm, so that going round fails the
        // test instead of holding it.
        EXPECT_EXIT(
            {
                alarm(60);
                SQLiteContext source(file.c_str(), false);
                if (check) {
                    SanityChecker checker;
                    source.SanityCheck(checker);
                }
                DesktopContext copy(false);
                copy.CopyFrom(source);
                std::_Exit(copy.CountWishes() == 5 ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Another program moved the last task's row to a huge rowid: the file
// stays small, and so does what opening it holds.
TEST_F(SQLiteMutatedFileTest, AHugeRowidCostsNoMoreThanTheFile) {
    const auto file = PathOf("far.mwsql");
    {
        SQLiteContext context(file.c_str(), false);
        for (WishID id = 1; id <= 5; ++id) {
            context.CreateBlankWish(id)->SetName(MacFramework::String::UTF8("Task"));
        }
    }
    ASSERT_EQ(Sql(file, "UPDATE wishes SET rowid = 100000000 WHERE wishID = 5;\n"), "");
    ASSERT_LT(std::filesystem::file_size(file), 100'000u);
    const std::size_t before = AllocatedBytes();
    SQLiteContext context(file.c_str(), false);
    EXPECT_LT(AllocatedBytes() - before, std::size_t{16} << 20);
    EXPECT_EQ(Chain(context), (std::vector<WishID>{1, 2, 3, 4, 5}));
}

} // namespace
