// The private copy a SQLite document is read from: it holds the document's
// last committed state when a writer stopped half-way left its journal or
// log beside it, and no damaged index hides a task from the reading; the
// user's files stay as they were.
#include "storage/SQLiteDocumentCopy.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/EndRequest.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "Support/HoldingChild.h"
#include "Support/TestData.h"
#include "planner/support/DamagedIndex.h"
#include "storage/DesktopContext.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Notes each problem and repairs it.
class NotingChecker : public SanityChecker {
public:
    bool RepairWishProblem(const char* message) override {
        mProblems.push_back(message);
        return SanityChecker::RepairWishProblem(message);
    }
    bool RepairProblem(const char* message) override {
        mProblems.push_back(message);
        return SanityChecker::RepairProblem(message);
    }
    std::vector<std::string> mProblems;
};

// The tasks' names in outline order, joined by blanks.
std::string Names(Context& context) {
    std::string names;
    for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
        names += (names.empty() ? "" : " ") + wish->GetName().to_utf8();
    }
    return names;
}

// What a data set shows of its tasks, places and events, each counted and
// walked: "5 tasks (Task 1 ...), places Home, 1 event".
std::string Whole(Context& context) {
    std::string places;
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        places += " " + all->GetPlace()->GetName().to_utf8();
    }
    std::uint32_t events = 0;
    for (auto all = context.AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
        ++events;
    }
    return std::to_string(context.CountWishes()) + " tasks (" + Names(context) + "), " +
           std::to_string(context.CountExistingPlaces()) + " places" + places + ", " +
           std::to_string(context.CountAllAppointments()) + "/" + std::to_string(events) +
           " events";
}

class SQLiteDocumentCopyTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        std::filesystem::create_directory(PathOf("tmp"));
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", PathOf("tmp").c_str());
    }
    void TearDown() override {
        // The copy goes with its journals.
        EXPECT_EQ(Listing(PathOf("tmp") / ("merrow-" + std::to_string(::getuid()))), "");
        mTemporary.reset();
        SQLiteDocumentFixture::TearDown();
    }

    // A document of tasks named "Task 1", "Task 2"..., with a place "Home"
    // and an event on the first task when asked.
    std::filesystem::path WriteDocument(const std::string& name, int tasks,
                                        bool placeAndEvent = false) {
        const std::filesystem::path path = PathOf(name);
        SQLiteContext context(path.c_str(), false);
        Vantrell::SQLite::Transaction transaction(context.GetDatabase());
        for (WishID id = 1; id <= static_cast<WishID>(tasks); ++id) {
            context.CreateBlankWish(id)->SetName(
                MacFramework::String::UTF8("Task " + std::to_string(id)));
        }
        if (placeAndEvent) {
            context.CreatePlace(MacFramework::String::UTF8("Home"), 0);
            context.CreateAppointment(1, Time(221000000), true, 0);
        }
        transaction.Commit();
        return path;
    }

    // Runs the statements on the file in a child that then ends without
    // closing it, as a writer that was killed does.
    static void KillWriterAfter(const std::filesystem::path& file,
                                const std::vector<std::string>& statements) {
        EXPECT_EXIT(
            {
                sqlite3* database = nullptr;
                if (sqlite3_open(file.c_str(), &database) != SQLITE_OK) {
                    std::_Exit(2);
                }
                for (const std::string& sql : statements) {
                    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) !=
                        SQLITE_OK) {
                        std::_Exit(3);
                    }
                }
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // The private temporary folder the copies are made in.
    std::filesystem::path CopiesFolder() const {
        return PathOf("tmp") / ("merrow-" + std::to_string(::getuid()));
    }

    std::unique_ptr<ScopedEnvironment> mTemporary;
};

// A writer killed in a transaction leaves a hot rollback journal and part
// of its changes in the file; one killed after committing in write-ahead
// mode leaves the commits in its log. Either way the copy reads the last
// committed state, and the user's files are not touched.
TEST_F(SQLiteDocumentCopyTest, AWriterKilledHalfWayLeavesTheLastCommittedState) {
    struct Case {
        const char* name;
        std::vector<std::string> statements;
        const char* companion;
        const char* firstName;
    };
    const Case cases[] = {
        {"a transaction cut off",
         {"PRAGMA cache_size = 2", "BEGIN",
          "UPDATE wishes SET name = 'Uncommitted', notes = hex(zeroblob(300))"},
         "-journal",
         "Task 1"},
        {"commits in the log",
         {"PRAGMA journal_mode = WAL", "UPDATE wishes SET name = 'Committed' WHERE wishID = 1"},
         "-wal",
         "Committed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = WriteDocument("killed.mwsql", 200);
        const std::string committed = Read(file);
        KillWriterAfter(file, c.statements);
        const std::filesystem::path companion = file.string() + c.companion;
        ASSERT_TRUE(std::filesystem::exists(companion));
        const std::string main = Read(file);
        const std::string log = Read(companion);
        if (c.companion == std::string("-journal")) {
            // The fixture holds what it says: changes spilled into the file.
            ASSERT_NE(main, committed);
        }
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            EXPECT_EQ(source.CountWishes(), 200u);
            EXPECT_EQ(source.FindWish(1)->GetName().to_utf8(), c.firstName);
            EXPECT_EQ(source.FindWish(200)->GetName().to_utf8(), "Task 200");
        }
        EXPECT_TRUE(Read(file) == main);
        EXPECT_TRUE(Read(companion) == log);
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            std::filesystem::remove(file.string() + suffix);
        }
    }
}

// An index damaged so that the quick check passes (two bytes of a key
// changed in the key index: the fuzzer's find, also in files whose stored
// texts differ from ours in what the check does not compare), or a key
// stored twice under its unique index: every task is read and counted once
// (the second under the key kept under a new identity), and neither a copy
// of the document nor a merge of it as a received file loses one.
TEST_F(SQLiteDocumentCopyTest, ADamagedIndexHidesNoTask) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> write;
        bool storedTwice;
    };
    const auto damaged = [this](const char* seed) {
        return [this, seed] {
            const auto file = PathOf(seed);
            std::filesystem::copy_file(TestDataPath(std::string("SQLiteDocumentCorpus/") + seed),
                                       file);
            EXPECT_EQ(One(file, "PRAGMA quick_check"), "ok");
            EXPECT_EQ(One(file, "PRAGMA integrity_check"), "row 5 missing from index wishIDs");
            return file;
        };
    };
    const Case cases[] = {
        {"a key changed in the key index", damaged("damaged-index.mwsql"), false},
        {"... under a type in other letters (hue iNTEGER)",
         damaged("damaged-index-type-case.mwsql"), false},
        {"... a tab in the tasks table's text", damaged("damaged-index-tab-in-table.mwsql"), false},
        {"... a tab in the index's text", damaged("damaged-index-tab-in-index.mwsql"), false},
        {"... a later version's file, with a column added",
         damaged("damaged-index-newer-version.mwsql"), false},
        {"a key stored twice under its unique index",
         [this] {
             const auto file = WriteDocument("twice.mwsql", 5);
             EXPECT_EQ(Sql(file, "DROP INDEX wishIDs;"
                                 "INSERT INTO wishes SELECT * FROM wishes WHERE wishID = 3;"
                                 "CREATE INDEX wishIDs ON wishes (wishID, contextID);"
                                 "PRAGMA writable_schema = ON;"
                                 "UPDATE sqlite_master SET sql = "
                                 "'CREATE UNIQUE INDEX wishIDs ON wishes (wishID, contextID)' "
                                 "WHERE name = 'wishIDs';"),
                       "");
             EXPECT_EQ(One(file, "PRAGMA quick_check"), "ok");
             return file;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = c.write();
        const std::string before = Read(file);
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            // Counting sees every task the outline reaches; a task stored
            // twice is kept under a new identity, after the others.
            const std::uint32_t tasks = c.storedTwice ? 6 : 5;
            const std::string names = std::string("Task 1 Task 2 Task 3 Task 4 Task 5") +
                                      (c.storedTwice ? " Task 3" : "");
            EXPECT_EQ(source.CountWishes(), tasks);
            EXPECT_TRUE(source.FindWish(5));
            EXPECT_EQ(Names(source), names);
            // The check, as opening runs it before the copy, finds no key
            // stored twice.
            NotingChecker checker;
            source.SanityCheck(checker);
            EXPECT_EQ(std::count(checker.mProblems.begin(), checker.mProblems.end(),
                                 "Task stored more than once"),
                      0);
            EXPECT_EQ(source.CountWishes(), tasks);
            DesktopContext document(false);
            document.CopyFrom(source);
            EXPECT_EQ(document.CountWishes(), tasks);
            EXPECT_EQ(Names(document), names);
        }
        EXPECT_TRUE(Read(file) == before);
        // A later version's file is refused for a merge, in words: what that
        // version added would be lost from the copy sent back.
        if (std::stoi(One(file, "SELECT value FROM globals WHERE id = 1")) >
            SQLiteContext::kCurrentSchemaVersion) {
            try {
                Vantrell::Merrow::OpenReceivedDocument(file);
                ADD_FAILURE() << "merged";
            } catch (const StorableObject::DataFormatError& error) {
                EXPECT_NE(std::string(error.what()).find("a later version of Merrow made it"),
                          std::string::npos)
                    << error.what();
            }
            continue;
        }
        {
            // Received from the phone or a WebDAV server: the file is the
            // receiver's own, and the merge mends it in place.
            Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
            DesktopContext local(false);
            received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
            const std::uint32_t tasks = c.storedTwice ? 6 : 5;
            EXPECT_EQ(Names(local), std::string("Task 1 Task 2 Task 3 Task 4 Task 5") +
                                        (c.storedTwice ? " Task 3" : ""));
            EXPECT_EQ(local.CountWishes(), tasks);
            EXPECT_TRUE(received.GetData().FindWish(5));
            EXPECT_EQ(received.GetData().CountWishes(), tasks);
        }
        EXPECT_EQ(One(file, "PRAGMA integrity_check"), "ok");
    }
}

// An index of another name than ours (one a person added to a record
// table, a key index stored in other letters), damaged so that the quick
// check passes: no task, place or event is hidden from a copy of the
// document nor from a received file's merge, the user's file stays as it
// was, and the received file, written back by a sync, comes out whole,
// holding our own indexes alone.
TEST_F(SQLiteDocumentCopyTest, ADamagedIndexOfAnotherNameHidesNoRecord) {
    const std::map<std::string, std::string> hidden = {
        {"wishes", "wishID = 5"}, {"places", "contextID = 0"}, {"appointments", "contextID = 0"}};
    const std::string whole = "5 tasks (Task 1 Task 2 Task 3 Task 4 Task 5), 1 places Home, 1/1 "
                              "events";
    for (const TestSupport::DamagedIndex& index : TestSupport::DamagedIndexesOfOtherNames()) {
        SCOPED_TRACE(index.mCase);
        const std::filesystem::path file = WriteDocument("other.mwsql", 5, true);
        TestSupport::DamageIndex(file, index, hidden.at(index.mTable));
        ASSERT_EQ(One(file, "PRAGMA quick_check"), "ok");
        ASSERT_NE(TestSupport::IntegrityCheck(file), "ok");
        const std::string before = Read(file);
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            EXPECT_EQ(Whole(source), whole);
            DesktopContext document(false);
            document.CopyFrom(source);
            EXPECT_EQ(Whole(document), whole);
        }
        EXPECT_TRUE(Read(file) == before);
        {
            Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
            DesktopContext local(false);
            received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
            EXPECT_EQ(Whole(local), whole);
            EXPECT_EQ(Whole(received.GetData()), whole);
        }
        EXPECT_EQ(TestSupport::IntegrityCheck(file), "ok");
        EXPECT_EQ(TestSupport::HasIndex(file, index.mIndex),
                  TestSupport::IsOurKeyIndex(index.mIndex));
        std::filesystem::remove(file);
    }
}

// Records stored under an identity none may have (0; 1 for a place, which
// names "any open place"), or under the identity of another record of their
// kind (another program dropped the key index to store them): each is kept
// under a new identity, in a copy of the document and in a received file
// merged, and a task under identity 0 keeps its event. Before, the merge of
// a place under identity 1 ended the program, a place under identity 0 hid
// the places after it, a task under identity 0 emptied the outline, and a
// record stored twice was dropped.
TEST_F(SQLiteDocumentCopyTest, RecordsUnderOddIdentitiesAreKept) {
    // The tasks the outline shows and the places, each sorted by name (a
    // record under a new identity takes its place among the others by that
    // identity), and the events.
    const auto contents = [](Context& context) {
        std::vector<std::string> tasks;
        for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
            tasks.push_back(wish->GetName().to_utf8());
        }
        std::vector<std::string> places;
        for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
            places.push_back(all->GetPlace()->GetName().to_utf8());
        }
        std::sort(tasks.begin(), tasks.end());
        std::sort(places.begin(), places.end());
        std::string text;
        for (const std::string& task : tasks) {
            text += task + ", ";
        }
        for (const std::string& place : places) {
            text += place + ", ";
        }
        return text + std::to_string(context.CountAllAppointments()) + " events";
    };
    constexpr const char* kPlain = "Task 1, Task 2, Task 3, Task 4, Task 5, Home, 1 events";
    const struct {
        const char* name;
        const char* statements;
        const char* contents;
    } cases[] = {
        {"a place under identity 1", "UPDATE places SET placeID = 1", kPlain},
        {"a place under identity 0, before another",
         "UPDATE places SET placeID = 0; INSERT INTO places (placeID, name, notes, hours) "
         "VALUES (7, 'Shop', '', zeroblob(42))",
         "Task 1, Task 2, Task 3, Task 4, Task 5, Home, Shop, 1 events"},
        {"the first task under identity 0, with its event",
         "UPDATE wishes SET wishID = 0 WHERE wishID = 1; UPDATE wishes SET prevID = 0 WHERE "
         "prevID = 1; UPDATE appointments SET wishID = 0; UPDATE globals SET value = 0 WHERE "
         "id = 8",
         kPlain},
        {"an event under identity 0", "UPDATE appointments SET appointmentID = 0", kPlain},
        {"a task, a place and an event stored twice",
         "DROP INDEX wishIDs; DROP INDEX placeIDs; DROP INDEX appointmentIDs; "
         "INSERT INTO wishes SELECT * FROM wishes WHERE wishID = 3; "
         "INSERT INTO places SELECT * FROM places; "
         "INSERT INTO appointments SELECT * FROM appointments",
         "Task 1, Task 2, Task 3, Task 3, Task 4, Task 5, Home, Home, 2 events"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = WriteDocument("odd.mwsql", 5, true);
        ASSERT_EQ(Sql(file, std::string(c.statements) + ";"), "");
        const std::string before = Read(file);
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            SanityChecker repairing;
            source.SanityCheck(repairing);
            DesktopContext document(false);
            document.CopyFrom(source);
            EXPECT_EQ(contents(document), c.contents);
        }
        EXPECT_TRUE(Read(file) == before);
        {
            Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
            DesktopContext local(false);
            received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
            EXPECT_EQ(contents(local), c.contents);
            EXPECT_EQ(contents(received.GetData()), c.contents);
        }
        EXPECT_EQ(One(file, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(One(file, "SELECT count(*) FROM places WHERE placeID IN (0, 1)"), "0");
        std::filesystem::remove(file);
    }
}

// Definitions of another program whose building or checking would run an
// expression of the file's at whatever cost it asks: a string of 900,000,000
// characters for each task (one such index once held every door for hours,
// past 2 GB, deaf to the end of the program), or a function Merrow does not
// have. An index over such an expression, or with such a condition, on any
// of the document's tables is left out of the copy and of the received file;
// a CHECK constraint is never run, neither when the file is checked nor when
// a row is written. The document opens and merges whole, and the user's file
// stays as it was.
TEST_F(SQLiteDocumentCopyTest, DefinitionsOfAnotherProgramAreNeverRun) {
    const struct {
        const char* name;
        const char* statements;
        const char* index;
    } cases[] = {
        {"an index over a costly expression",
         "CREATE INDEX costly ON wishes (length(printf('%.*c', 1, name)))", "costly"},
        {"an index with a costly condition",
         "CREATE INDEX costly ON wishes (name) WHERE length(printf('%.*c', 1, name)) > 0",
         "costly"},
        {"a costly index on the places",
         "CREATE INDEX costly ON places (length(printf('%.*c', 1, name)))", "costly"},
        {"a costly index on the events",
         "CREATE INDEX costly ON appointments (length(printf('%.*c', 1, notes)))", "costly"},
        {"a costly index under the name of one of ours",
         "DROP INDEX toDoList; CREATE INDEX toDoList ON wishes (length(printf('%.*c', 1, name)))",
         "toDoList_renamed"},
        {"an index with a function Merrow lacks",
         "CREATE INDEX doubled ON wishes (abs(level)); PRAGMA writable_schema = ON; UPDATE "
         "sqlite_master SET sql = replace(sql, 'abs(', 'twice(') WHERE name = 'doubled'; "
         "PRAGMA writable_schema = OFF",
         "doubled"},
        {"a costly check of the tasks",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) "
         "- 1) || ', CHECK (length(printf(''%.*c'', 1, name)) > 0))' WHERE name = 'wishes'; "
         "PRAGMA writable_schema = OFF",
         nullptr},
    };
    const std::string whole = "5 tasks (Task 1 Task 2 Task 3 Task 4 Task 5), 1 places Home, 1/1 "
                              "events";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = WriteDocument("costly.mwsql", 5, true);
        ASSERT_EQ(Sql(file, std::string(c.statements) +
                                "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                "replace(sql, '''%.*c'', 1,', '''%.*c'', 900000000,'); PRAGMA "
                                "writable_schema = OFF;"),
                  "");
        const std::string before = Read(file);
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            EXPECT_EQ(Whole(source), whole);
            DesktopContext document(false);
            document.CopyFrom(source);
            EXPECT_EQ(Whole(document), whole);
            if (c.index != nullptr) {
                EXPECT_FALSE(TestSupport::HasIndex(copy.GetPath(), c.index));
            }
        }
        EXPECT_TRUE(Read(file) == before);
        {
            Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
            DesktopContext local(false);
            received.MergeInto(local, nullptr, [&] {
                local.SyncWith(received.GetData());
                // Writes every task's row.
                received.GetData().UpdateToDoList();
            });
            EXPECT_EQ(Whole(local), whole);
        }
        if (c.index != nullptr) {
            EXPECT_FALSE(TestSupport::HasIndex(file, c.index));
        }
        std::filesystem::remove(file);
    }
}

// An end of the program asked for while a file's indexes are built again
// stops the building within a thousand of SQLite's steps and ends the
// program there, as the event loop would: the file is no one else's. An
// end that returns (this test's) leaves the copy failed and gone.
TEST_F(SQLiteDocumentCopyTest, AnEndAskedForEndsTheRebuildOfIndexes) {
    const std::filesystem::path file = WriteDocument("large.mwsql", 300);
    static int ends = 0;
    ends = 0;
    VantPlatform::SetEndRequestHandling([] { return true; }, [] { ++ends; });
    EXPECT_THROW(Vantrell::Merrow::SQLiteDocumentCopy copy(file), Vantrell::SQLite::Exception);
    VantPlatform::SetEndRequestHandling(nullptr, nullptr);
    EXPECT_EQ(ends, 1);
    const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
    SQLiteContext source(copy.GetPath().c_str(), false);
    EXPECT_EQ(source.CountWishes(), 300u);
}

// A unique index of a person's own that the rows no longer fit (a name
// stored twice while it lacked the first): it cannot be built again, so it
// goes from a copy of the document, as a key index of ours does; a received
// file is read by its rows alone and stays as it came. Every task is read.
TEST_F(SQLiteDocumentCopyTest, AUniqueIndexTheRowsNoLongerFitIsDropped) {
    const std::filesystem::path file = WriteDocument("unique.mwsql", 5);
    const TestSupport::DamagedIndex index{"",   "wishes", "uniqueNames", "(contextID, name)",
                                          true, nullptr};
    ASSERT_EQ(Sql(file, "UPDATE wishes SET name = 'Task 4' WHERE wishID = 5;"), "");
    TestSupport::DamageIndex(file, index, "wishID = 5");
    {
        const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
        SQLiteContext source(copy.GetPath().c_str(), false);
        EXPECT_EQ(Names(source), "Task 1 Task 2 Task 3 Task 4 Task 4");
        EXPECT_EQ(source.CountWishes(), 5u);
    }
    const std::string before = Read(file);
    {
        Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
        EXPECT_EQ(received.GetData().CountWishes(), 5u);
        EXPECT_EQ(Names(received.GetData()), "Task 1 Task 2 Task 3 Task 4 Task 4");
    }
    EXPECT_TRUE(Read(file) == before);
}

// An index of another program under the name of one of ours (on another
// table, on ours with other columns, not unique where ours is or unique
// where ours is not): reading the document makes ours under its name and
// keeps the other index, by its own definition, under a free name, unless
// building it would run an expression of the file's (a condition, keys
// over an expression): that one is left out. Every task is read, and the
// user's file stays as it was. A received file, which the merge mends in
// place, comes out the same way.
TEST_F(SQLiteDocumentCopyTest, AnIndexTakingOurIndexNameIsRenamedAndOursMade) {
    const struct {
        const char* name;
        const char* statements;
        const char* index;
        const char* ours;
        const char* renamed;
        const char* definition;
    } cases[] = {
        {"on a table of another program",
         "DROP INDEX wishIDs; CREATE TABLE mine (a); INSERT INTO mine VALUES (1), (2); "
         "CREATE INDEX wishIDs ON mine (a)",
         "wishIDs", "CREATE UNIQUE INDEX wishIDs ON wishes (wishID, contextID)", "wishIDs_renamed",
         "CREATE INDEX \"wishIDs_renamed\" ON mine (a)"},
        {"in other letters on the places",
         "DROP INDEX wishIDs; CREATE INDEX WishIDs ON places (placeID)", "wishIDs",
         "CREATE UNIQUE INDEX wishIDs ON wishes (wishID, contextID)", "WishIDs_renamed",
         "CREATE INDEX \"WishIDs_renamed\" ON places (placeID)"},
        {"on the tasks with other columns",
         "DROP INDEX toDoList; CREATE INDEX toDoList ON wishes (name)", "toDoList",
         "CREATE INDEX toDoList ON wishes (priority DESC, priorityTime, priorityOrder)",
         "toDoList_renamed", "CREATE INDEX \"toDoList_renamed\" ON wishes (name)"},
        {"on the tasks' key, not unique",
         "DROP INDEX wishIDs; CREATE INDEX [wishIDs] ON wishes (wishID, contextID)", "wishIDs",
         "CREATE UNIQUE INDEX wishIDs ON wishes (wishID, contextID)", "wishIDs_renamed",
         "CREATE INDEX \"wishIDs_renamed\" ON wishes (wishID, contextID)"},
        {"unique where ours is not, its free name taken",
         "DROP INDEX completionsByWishID; CREATE TABLE mine (a); "
         "CREATE INDEX completionsByWishID_renamed ON mine (a); "
         "CREATE UNIQUE INDEX \"completionsByWishID\" ON completions (wishID)",
         "completionsByWishID", "CREATE INDEX completionsByWishID ON completions (wishID)",
         "completionsByWishID_renamed2",
         "CREATE UNIQUE INDEX \"completionsByWishID_renamed2\" ON completions (wishID)"},
        // An index whose condition would have to be run is left out, not
        // renamed.
        {"partial", "DROP INDEX wishIDs; CREATE INDEX wishIDs ON wishes (name) WHERE level > 0",
         "wishIDs", "CREATE UNIQUE INDEX wishIDs ON wishes (wishID, contextID)", "wishIDs_renamed",
         ""},
        {"over an expression",
         "DROP INDEX toDoList; CREATE INDEX toDoList ON wishes (length(name))", "toDoList",
         "CREATE INDEX toDoList ON wishes (priority DESC, priorityTime, priorityOrder)",
         "toDoList_renamed", ""},
    };
    const auto definition = [this](const std::filesystem::path& file, const std::string& name) {
        return One(file,
                   "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = WriteDocument("taken.mwsql", 5);
        ASSERT_EQ(Sql(file, std::string(c.statements) + ";"), "");
        const std::string before = Read(file);
        {
            const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
            SQLiteContext source(copy.GetPath().c_str(), false);
            EXPECT_EQ(Names(source), "Task 1 Task 2 Task 3 Task 4 Task 5");
            EXPECT_EQ(source.CountWishes(), 5u);
            EXPECT_EQ(definition(copy.GetPath(), c.index), c.ours);
            EXPECT_EQ(definition(copy.GetPath(), c.renamed), c.definition);
            EXPECT_EQ(One(copy.GetPath(), "PRAGMA integrity_check"), "ok");
        }
        EXPECT_TRUE(Read(file) == before);
        {
            Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
            DesktopContext local(false);
            received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
            EXPECT_EQ(Names(local), "Task 1 Task 2 Task 3 Task 4 Task 5");
        }
        // The received file, written back, holds our index alone: nothing
        // of the other program's is copied.
        EXPECT_EQ(definition(file, c.index), c.ours);
        EXPECT_EQ(definition(file, c.renamed), "");
        EXPECT_EQ(One(file, "PRAGMA integrity_check"), "ok");
        std::filesystem::remove(file);
    }
}

// A copy whose program was killed is removed at the next start, with its
// journal, and so is a journal whose copy is gone; a copy that a running
// program holds (this one's, another process's) stays until that program
// ends, however it ends, and the user's own items stay, whatever their
// names begin with.
TEST_F(SQLiteDocumentCopyTest, OnlyTheCopiesOfEndedProgramsAreRemoved) {
    using Vantrell::Merrow::SQLiteDocumentCopy;
    const std::filesystem::path file = WriteDocument("Tasks.mwsql", 3);
    const SQLiteDocumentCopy ours(file);
    const std::string held = ours.GetPath().filename().string();

    // Another program reading the document, its copy with a journal beside
    // it, as SQLite leaves one in a transaction.
    HoldingChild other([&file](const HoldingChild::Tell& tell) {
        const SQLiteDocumentCopy theirs(file);
        std::ofstream(theirs.GetPath().string() + "-journal") << "journal";
        tell(theirs.GetPath().filename().string());
    });
    const std::string theirs = other.Taken();
    ASSERT_FALSE(theirs.empty());
    // A journal whose copy went without it.
    std::ofstream(CopiesFolder() / "mwsqlcopyGone00-wal") << "log";
    // The user's own items that merely look alike.
    std::vector<std::string> users = {"mwsqlcopy-notes.txt", "mwsqlcopy",       "mwsqlcopyABCDE",
                                      "mwsqlcopyABCDEFG",    "mwsqlcopyAB-DEF", "mwsqlcopy.txt-wal",
                                      "Mwsqlcopyabcdef"};
    for (const std::string& name : users) {
        std::ofstream(CopiesFolder() / name) << "the user's";
    }
    std::filesystem::create_directory(CopiesFolder() / "mwsqlcopyFolder");
    std::filesystem::create_directory(CopiesFolder() / "mwsqlcopyGone01-journal");
    users.push_back("mwsqlcopyFolder");
    users.push_back("mwsqlcopyGone01-journal");

    SQLiteDocumentCopy::RemoveLeftBehind();
    std::vector<std::string> expected = users;
    expected.insert(expected.end(), {held, theirs, theirs + "-journal"});
    const auto listing = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    };
    EXPECT_EQ(Listing(CopiesFolder()), listing(expected));

    other.Kill();
    SQLiteDocumentCopy::RemoveLeftBehind();
    expected = users;
    expected.push_back(held);
    EXPECT_EQ(Listing(CopiesFolder()), listing(expected));
    for (const std::string& name : users) {
        std::filesystem::remove(CopiesFolder() / name);
    }
}

} // namespace
