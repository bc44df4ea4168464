// A received file is read once, its rows into a database of our own: what
// its schema defines (a costly default, thousands of indexes) never runs
// and never lands in the copy that goes back; a small file merges into a
// large document with a budget that does not grow with the document; a
// file that cannot be read so is refused in short words that say why.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Platform/EndRequest.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "Support/HoldingChild.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/HeldFiles.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteBudget.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Vantrell::Merrow::OpenReceivedDocument;
using Vantrell::Merrow::ReceivedFile;

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t CountTasks(Context& context) {
    std::uint32_t count = 0;
    for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
        ++count;
    }
    return count;
}

class ReceivedReadingTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        std::filesystem::create_directory(PathOf("tmp"));
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", PathOf("tmp").c_str());
    }
    void TearDown() override {
        mTemporary.reset();
        SQLiteDocumentFixture::TearDown();
    }

    // A document of `tasks` top-level tasks named "<prefix> 1"..., the IDs
    // from `firstID` on, then the script of another program run on it.
    std::filesystem::path WriteDocument(const std::string& name, int tasks,
                                        const std::string& script = {},
                                        const std::string& prefix = "Task", WishID firstID = 1) {
        const std::filesystem::path path = PathOf(name);
        {
            SQLiteContext context(path.c_str(), false);
            Vantrell::SQLite::Transaction transaction(context.GetDatabase());
            for (int i = 0; i < tasks; ++i) {
                context.CreateBlankWish(firstID + static_cast<WishID>(i))
                    ->SetName(MacFramework::String::UTF8(prefix + " " + std::to_string(i + 1)));
            }
            transaction.Commit();
        }
        if (!script.empty()) {
            EXPECT_EQ(Sql(path, script), "");
        }
        return path;
    }

    // The cause the reading of the file gives for refusing it; empty when
    // the file is read.
    static std::string Refusal(const std::filesystem::path& file) {
        try {
            OpenReceivedDocument(file);
        } catch (const StorableObject::DataFormatError& error) {
            return error.what();
        }
        return {};
    }

    std::unique_ptr<ScopedEnvironment> mTemporary;
};

// A file a later version of Merrow made: its tasks and places carry a
// column of that version (the tasks' with a default that asks for strings
// of hundreds of megabytes) and it holds a table of its own. A merge would
// leave them out of the copy sent back, which would still claim that
// version: the phone's door and WebDAV's refuse it in words that say a
// later version made it, before anything of it runs, and leave it as it
// came; opening it reads its tasks, and the file stays as it was.
TEST_F(ReceivedReadingTest, AFileOfALaterVersionIsRefusedForAMergeAndOpens) {
    const std::string later = std::to_string(SQLiteContext::kCurrentSchemaVersion + 1);
    const std::filesystem::path file = WriteDocument(
        "later.mwsql", 3,
        "UPDATE globals SET value = " + later +
            " WHERE id = 1; CREATE TABLE later (a INTEGER, b TEXT); INSERT INTO later VALUES (1, "
            "'kept'); ALTER TABLE places ADD COLUMN laterPlace TEXT; PRAGMA writable_schema = ON; "
            "UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || ', xcost INTEGER "
            "DEFAULT (40 * length(hex(zeroblob(30000000)))))' WHERE name = 'wishes'; PRAGMA "
            "writable_schema = OFF;");
    ASSERT_EQ(One(file, "SELECT count(*) FROM pragma_table_info('wishes') WHERE name = 'xcost'"),
              "1");
    const std::string before = Bytes(file);
    const std::string cause = Refusal(file);
    EXPECT_NE(cause.find("a later version of Merrow made it (in its format " + later),
              std::string::npos)
        << cause;
    EXPECT_TRUE(Bytes(file) == before);
    {
        const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
        SQLiteContext opened(copy.GetPath().c_str(), copy.GetBudget());
        EXPECT_EQ(CountTasks(opened), 3u);
    }
    EXPECT_TRUE(Bytes(file) == before);
}

// Thousands of another program's tables and indexes: neither built nor
// compacted, so four times as many take about four times the reading (a
// compaction of the file would take sixteen), and the copy that goes back
// holds only our own.
TEST_F(ReceivedReadingTest, AnotherProgramsObjectsAreReadPastAndLeftBehind) {
    const auto stepsFor = [&](int objects) {
        std::string script = "BEGIN;";
        for (int i = 0; i < objects; ++i) {
            const std::string n = std::to_string(i);
            script += "CREATE TABLE t" + n + " (a INTEGER, b TEXT); CREATE INDEX i" + n + " ON t" +
                      n + " (b, a); CREATE INDEX w" + n + " ON wishes (name, wishID);";
        }
        script += "COMMIT;";
        const std::filesystem::path file =
            WriteDocument("objects" + std::to_string(objects) + ".mwsql", 5, script);
        const std::string before = Bytes(file);
        DesktopContext local(false);
        ReceivedFile received(OpenReceivedDocument(file));
        EXPECT_EQ(Bytes(file), before);
        const std::int64_t steps = received.GetReading()->GetSteps();
        received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
        EXPECT_EQ(CountTasks(local), 5u);
        EXPECT_EQ(One(file, "SELECT count(*) FROM sqlite_master WHERE name GLOB '[tiw][0-9]*'"),
                  "0");
        return steps;
    };
    const std::int64_t few = stepsFor(200);
    const std::int64_t many = stepsFor(800);
    EXPECT_LT(many, 6 * few);
}

// A small file merged into a person's large document: the budget bounds
// the reading of the file alone, the same whatever the document holds, and
// the merge is never refused for the document's size.
TEST_F(ReceivedReadingTest, ASmallFileMergesIntoALargeDocument) {
    const std::filesystem::path small = WriteDocument("small.mwsql", 20, {}, "Phone");
    std::int64_t steps = -1;
    for (const int mine : {10, 2000}) {
        SCOPED_TRACE(mine);
        const std::filesystem::path file = PathOf("phone-" + std::to_string(mine) + ".mwsql");
        std::filesystem::copy_file(small, file);
        DesktopContext local(false);
        for (int i = 0; i < mine; ++i) {
            local.CreateBlankWish(WishID{100000} + static_cast<WishID>(i))
                ->SetName(MacFramework::String::UTF8("Mine"));
        }
        ReceivedFile received(OpenReceivedDocument(file));
        received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
        EXPECT_EQ(CountTasks(local), static_cast<std::uint32_t>(mine) + 20);
        EXPECT_EQ(One(file, "SELECT count(*) FROM wishes WHERE contextID = 0"),
                  std::to_string(mine + 20));
        if (steps >= 0) {
            EXPECT_EQ(received.GetReading()->GetSteps(), steps);
        }
        steps = received.GetReading()->GetSteps();
    }
}

// Two top-level tasks whose desired shares are each finite but sum to
// infinity: the merge normalises them to finite shares and takes every
// task, as opening with Repair does.
TEST_F(ReceivedReadingTest, SharesThatSumToInfinityMerge) {
    for (const char* level : {"0", "1"}) {
        SCOPED_TRACE(level);
        const std::filesystem::path file =
            WriteDocument("shares" + std::string(level) + ".mwsql", 4,
                          std::string("UPDATE wishes SET desiredCredits = 1e308 WHERE wishID IN "
                                      "(1, 2); INSERT OR REPLACE INTO globals (id, value) VALUES "
                                      "(13, ") +
                              level + ");");
        DesktopContext local(false);
        ReceivedFile received(OpenReceivedDocument(file));
        received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
        EXPECT_EQ(CountTasks(local), 4u);
        for (Wish wish = local.FindFirstWish(); wish; wish = wish->Next()) {
            EXPECT_TRUE(std::isfinite(wish->GetDesiredCredits()));
            EXPECT_GT(wish->GetDesiredCredits(), 0.0);
        }
    }
}

TEST(NormalizeDesiredCreditsTest, HugeSharesStayFiniteAndInProportion) {
    DesktopContext context(false);
    const double shares[] = {1e308, 1e308, 5e307, 0.0};
    WishID id = 1;
    for (const double share : shares) {
        context.CreateBlankWish(id++)->SetDesiredCredits(share);
    }
    context.NormalizeDesiredCredits();
    const double expected[] = {1.6, 1.6, 0.8, 0.0};
    std::size_t i = 0;
    for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next(), ++i) {
        EXPECT_NEAR(wish->GetDesiredCredits(), expected[i], 1e-12) << i;
    }
}

// An end of the program asked for while the file is read stops the reading
// at SQLite's first look at the budget: the received file is left as it
// came and nothing of the reading stays beside it.
TEST_F(ReceivedReadingTest, AnEndAskedForStopsTheReading) {
    std::string script = "BEGIN;";
    for (int i = 0; i < 200; ++i) {
        script += "CREATE TABLE t" + std::to_string(i) + " (a INTEGER);";
    }
    script += "COMMIT;";
    const std::filesystem::path file = WriteDocument("ending.mwsql", 50, script);
    const std::string before = Bytes(file);
    static int ends = 0;
    ends = 0;
    VantPlatform::SetEndRequestHandling([] { return true; }, [] { ++ends; });
    try {
        OpenReceivedDocument(file);
        ADD_FAILURE() << "read";
    } catch (const Vantrell::SQLite::Exception& error) {
        EXPECT_EQ(error.GetCode() & 0xff, SQLITE_INTERRUPT);
    }
    VantPlatform::SetEndRequestHandling(nullptr, nullptr);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Bytes(file), before);
    std::size_t beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        beside += entry.path().filename().string().starts_with("ending.mwsql.") ? 1 : 0;
    }
    EXPECT_EQ(beside, 0u);
}

// A file whose list of tables and indexes alone would take SQLite many
// seconds to load: twenty thousand indexes on one table of another program,
// each loaded in a time that grows with those before it (eighty thousand
// once held the program past its end). SQLite loads such a list at the
// first statement, which no budget reaches: received or opened (read from a
// private copy), the file is refused in words before the program loads it,
// and an end asked for meanwhile stops the loading at once. The file stays
// as it came.
TEST_F(ReceivedReadingTest, DefinitionsTooCostlyToLoadAreRefusedOrEndedAtOnce) {
    constexpr int kIndexes = 20000;
    const std::string indexes = std::to_string(kIndexes);
    const std::filesystem::path file = WriteDocument(
        "indexes.mwsql", 3,
        "PRAGMA page_size = 512; VACUUM; CREATE TABLE other (a); CREATE TABLE pad (b); INSERT "
        "INTO pad VALUES (zeroblob(" +
            indexes +
            " * 512)); PRAGMA writable_schema = ON; WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL "
            "SELECT i + 1 FROM k WHERE i < " +
            indexes +
            ") INSERT INTO sqlite_schema SELECT 'index', 'i' || i, 'other', 100 + i, 'CREATE "
            "INDEX i' || i || ' ON other (a)' FROM k; PRAGMA writable_schema = OFF;");
    const std::string before = Bytes(file);
    const struct {
        const char* door;
        std::function<void()> read;
    } doors[] = {
        {"received", [&] { OpenReceivedDocument(file); }},
        {"opened", [&] { const Vantrell::Merrow::SQLiteDocumentCopy copy(file); }},
    };
    static int ends = 0;
    for (const auto& door : doors) {
        SCOPED_TRACE(door.door);
        try {
            door.read();
            ADD_FAILURE() << "read";
        } catch (const StorableObject::DataFormatError& error) {
            EXPECT_NE(std::string(error.what()).find("thousands of indexes on one table"),
                      std::string::npos)
                << error.what();
        }
        ends = 0;
        VantPlatform::SetEndRequestHandling([] { return true; }, [] { ++ends; });
        try {
            door.read();
            ADD_FAILURE() << "read";
        } catch (const Vantrell::SQLite::Exception& error) {
            EXPECT_EQ(error.GetCode() & 0xff, SQLITE_INTERRUPT);
        }
        VantPlatform::SetEndRequestHandling(nullptr, nullptr);
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(Bytes(file) == before);
    }
}

// What a receiver that was killed in the middle of a merge left in a shared
// temporary folder (the file received, its database of our own, a journal)
// goes at the next start, and so does what stands beside a file already
// gone; what a live receiver holds stays, in another process or in this
// one, also once its merge has written the copy back over the file it
// received; and the user's own items stay, whatever their names begin with.
TEST_F(ReceivedReadingTest, FilesLeftByAnEndedReceiverGoAndHeldOnesStay) {
    namespace HeldFiles = Vantrell::Merrow::HeldFiles;
    const std::filesystem::path document = WriteDocument("phone.mwsql", 3);
    const std::filesystem::path folder = PathOf("shared");
    std::filesystem::create_directory(folder);
    constexpr const char* kPrefix = "mwrecv";
    const auto sweep = [&] {
        Vantrell::Merrow::ReceivedDocument::RemoveLeftBehind(
            folder, [](std::string_view name) { return HeldFiles::IsMadeName(name, kPrefix); });
    };
    // A file received as the phone server and the WebDAV sync receive one.
    const auto receive = [&] {
        const std::filesystem::path path = HeldFiles::Create(folder, kPrefix);
        std::filesystem::copy_file(document, path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    };

    // Another program, in the middle of reading what it received.
    HoldingChild other([&](const HoldingChild::Tell& tell) {
        const ReceivedFile reading(OpenReceivedDocument(receive()));
        tell("reading");
    });
    const std::string theirs = Listing(folder);
    // Theirs: the file received and the database read from it.
    ASSERT_NE(theirs.find(".read-"), std::string::npos) << theirs;

    // This program's, merged and written back over the file it received.
    const std::filesystem::path ours = receive();
    {
        ReceivedFile received(OpenReceivedDocument(ours));
        DesktopContext local(false);
        received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
    }
    // What a program killed earlier left beside a file already gone.
    std::ofstream(folder / "mwrecvGone00.read-abc123-journal") << "journal";
    // The user's own items.
    const std::vector<std::string> users = {"mwrecv-notes", "mwrecvABCDEF.txt", "mwrecvABCDEFG",
                                            "Mwrecvabcdef", "mwrecvGone01.read-folder"};
    for (const std::string& name : users) {
        std::ofstream(folder / name) << "the user's";
    }
    std::filesystem::remove(folder / users.back());
    std::filesystem::create_directory(folder / users.back());
    std::filesystem::create_symlink(document, folder / "mwrecvLinked");
    const std::string kept = Listing(folder);

    // The listing without the names of another.
    const auto without = [](std::string listing, const std::string& names) {
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = std::min(names.find(' ', at), names.size());
            const std::string name = names.substr(at, end - at) + " ";
            if (const std::size_t found = (listing + " ").find(name); found != std::string::npos) {
                listing.erase(found, std::min(name.size(), listing.size() - found));
            }
            at = end + 1;
        }
        while (!listing.empty() && listing.back() == ' ') {
            listing.pop_back();
        }
        return listing;
    };
    sweep();
    EXPECT_EQ(Listing(folder), without(kept, "mwrecvGone00.read-abc123-journal"));
    other.Kill();
    sweep();
    EXPECT_EQ(Listing(folder), without(kept, "mwrecvGone00.read-abc123-journal " + theirs));
    HeldFiles::LetGo(ours);
    std::filesystem::remove(ours);
}

// The person's own tasks that lay deeper than the outline's levels move up
// in the merge too, but the note on the received file counts the file's
// tasks alone.
TEST_F(ReceivedReadingTest, TheNoteCountsTheFilesTasksAlone) {
    const std::filesystem::path file = WriteDocument("flat.mwsql", 3, {}, "Phone", 500);
    DesktopContext local(false);
    const TestSupport::OutlineFixture outline(local,
                                              "Aa1 Ab2 Ac3 Ad4 Ae5 Af6 Ag7 Ah8 Ai9 Aj10 Ak11");
    ReceivedFile received(OpenReceivedDocument(file));
    received.MergeInto(local, nullptr, [&] {
        ProgressMonitor unseen;
        local.SyncWith(received.GetData(), unseen, received.GetMovedUpTasks());
    });
    EXPECT_EQ(CountTasks(local), 14u);
    EXPECT_EQ(received.GetTasksMovedUp(), 0u);
}

// Files that cannot be read as ours are refused in one short sentence that
// says what was found: counts and a few names, not every view; the loop in
// a chain of pages; a table widened past ours.
TEST_F(ReceivedReadingTest, RefusalsSayWhatWasFoundInShortWords) {
    {
        std::string script = "BEGIN;";
        for (int i = 0; i < 2000; ++i) {
            script +=
                "CREATE VIEW v" + std::to_string(i) + "_" + std::string(200, 'x') + " AS SELECT 1;";
        }
        script += "COMMIT;";
        const std::string cause = Refusal(WriteDocument("views.mwsql", 2, script));
        EXPECT_LT(cause.size(), 1000u) << cause;
        EXPECT_NE(cause.find("2000 views"), std::string::npos) << cause;
        EXPECT_EQ(cause.find("v10_"), std::string::npos) << cause;
    }
    {
        // Our task table widened to the most columns SQLite takes, in a
        // file of our own version.
        std::string script = "BEGIN;";
        for (int i = 0; i < 1961; ++i) {
            script += "ALTER TABLE wishes ADD COLUMN c" + std::to_string(i) + " INTEGER;";
        }
        script += "COMMIT;";
        const std::string cause = Refusal(WriteDocument("wide.mwsql", 2, script));
        EXPECT_NE(cause.find("\u201Cwishes\u201D has 2000 columns"), std::string::npos) << cause;
    }
    {
        // A note long enough for a chain of overflow pages, the chain's
        // first page made to lead back to itself.
        const std::filesystem::path file =
            WriteDocument("loop.mwsql", 2,
                          "UPDATE wishes SET notes = printf('%.*c', 20000, 'n') WHERE wishID = 1;");
        const std::string pages =
            One(file, "SELECT pageno FROM dbstat WHERE pagetype = 'overflow' ORDER BY pageno");
        ASSERT_FALSE(pages.empty());
        const std::uint32_t first = static_cast<std::uint32_t>(std::stoul(pages));
        const std::uint32_t pageSize =
            static_cast<std::uint32_t>(std::stoul(One(file, "PRAGMA page_size")));
        {
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(first - 1) * pageSize);
            const char next[] = {static_cast<char>(first >> 24), static_cast<char>(first >> 16),
                                 static_cast<char>(first >> 8), static_cast<char>(first)};
            out.write(next, sizeof next);
        }
        const std::string cause = Refusal(file);
        EXPECT_NE(cause.find("leads back to a page"), std::string::npos) << cause;
    }
}

// A phone's chain 40 deep whose last three tasks are the person's own, which
// the person keeps at the top of the outline: the file's tasks below the
// eighth level move up, but the person's three keep their levels in the
// merge, and the note counts only the 29 the person sees moved.
TEST_F(ReceivedReadingTest, TheNoteLeavesOutThePersonsTasksThatKeptTheirLevels) {
    DesktopContext local(false);
    // The phone met the person's document before.
    const std::filesystem::path file = WriteDocument(
        "chain.mwsql", 40,
        "UPDATE wishes SET level = wishID, parentID = wishID - 1, nextSectionID = 0; INSERT INTO "
        "sync (remoteContextID, localStamp, remoteStamp) VALUES (" +
            std::to_string(static_cast<std::int64_t>(local.GetContextID())) + ", 1, 1);",
        "C");
    for (WishID id = 38; id <= 40; ++id) {
        const Wish task = local.CreateBlankWish(id);
        task->SetName(MacFramework::String::UTF8("Mine"));
        task->SetWishLevel(static_cast<int>(id) - 37);
        task->SetParentID(id == 38 ? 0 : id - 1);
    }
    SanityChecker mending;
    local.SanityCheck(mending);
    ReceivedFile received(OpenReceivedDocument(file));
    received.MergeInto(local, nullptr, [&] {
        ProgressMonitor unseen;
        local.SyncWith(received.GetData(), unseen, received.GetMovedUpTasks());
    });
    // Each task's level: the chain's to the eighth, the moved ones at it,
    // the person's three as the person keeps them.
    std::string levels;
    std::string expected;
    for (WishID id = 1; id <= 40; ++id) {
        levels += std::to_string(local.FindWish(id)->GetLevel()) + " ";
        expected += std::to_string(id <= 37 ? std::min<int>(static_cast<int>(id), 8)
                                            : static_cast<int>(id) - 37) +
                    " ";
    }
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(received.GetTasksMovedUp(), 29u);
}

// A phone's copy that never met the person's document, whose tasks, place
// and event carry identities the person's records have: merged, both sides
// keep every record, the phone's under new identities with their outline,
// place and event; the merged copy merges again without change; and a copy
// that did meet the document (made from it) merges its records into the
// person's as the same records, under the identities they share.
TEST_F(ReceivedReadingTest, RecordsOfDataSetsThatNeverMetAreKeptApart) {
    struct Task {
        WishID mID;
        const char* mName;
        int mLevel;
    };
    // Tasks under the identities given, each after the one before at its
    // level, the second at the place 7 with the event 9.
    const auto build = [](Context& context, const std::vector<Task>& tasks, const char* place) {
        Wish previous;
        for (const Task& task : tasks) {
            const Wish wish = context.CreateBlankWish(task.mID);
            wish->SetName(MacFramework::String::UTF8(task.mName));
            if (task.mLevel > 1) {
                wish->PlaceAfter(previous, task.mLevel);
            }
            previous = wish;
        }
        context.CreatePlace(MacFramework::String::UTF8(place), 7);
        context.FindWish(tasks[1].mID)->SetWishPlaceID(7);
        context.CreateAppointment(tasks[1].mID, Time(221000000), true, 9);
    };
    // The outline, then each task's place and events.
    const auto shown = [](Context& context) {
        std::string text = TestSupport::DescribeOutline(context) + ";";
        for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
            const Place place = context.FindPlace(wish->GetPlaceID());
            std::uint32_t events = 0;
            for (auto all = context.AppointmentsForWish(wish.GetWishID()); all->IsValid();
                 all->Next()) {
                ++events;
            }
            text += " " + wish->GetName().to_utf8() + ":" +
                    (place ? place->GetName().to_utf8() : std::string("-")) + "/" +
                    std::to_string(events);
        }
        return text;
    };
    const auto merge = [](DesktopContext& local, const std::filesystem::path& file) {
        ReceivedFile received(OpenReceivedDocument(file));
        received.MergeInto(local, nullptr, [&] { local.SyncWith(received.GetData()); });
    };

    DesktopContext local(false);
    build(local, {{1, "MineA", 1}, {2, "MineB", 1}, {3, "MineC", 2}}, "Office");
    const std::filesystem::path file = PathOf("phone.mwsql");
    {
        SQLiteContext phone(file.c_str(), false);
        Vantrell::SQLite::Transaction transaction(phone.GetDatabase());
        build(phone, {{1, "PhoneA", 1}, {2, "PhoneB", 2}, {3, "PhoneC", 1}}, "Gym");
        transaction.Commit();
    }
    merge(local, file);
    const std::string both = "MineA1 MineB1 MineC2 PhoneA1 PhoneB2 PhoneC1; MineA:-/0 "
                             "MineB:Office/1 MineC:-/0 PhoneA:-/0 PhoneB:Gym/1 PhoneC:-/0";
    EXPECT_EQ(shown(local), both);
    {
        SQLiteContext back(file.c_str(), false);
        EXPECT_EQ(shown(back), both);
    }
    merge(local, file);
    EXPECT_EQ(shown(local), both);

    // A copy made from the person's document, its first task renamed.
    DesktopContext person(false);
    build(person, {{1, "MineA", 1}, {2, "MineB", 1}, {3, "MineC", 2}}, "Office");
    const std::filesystem::path copy = PathOf("copy.mwsql");
    {
        SQLiteContext copied(copy.c_str(), false);
        copied.CopyFrom(person);
        copied.FindWish(1)->SetName(MacFramework::String::UTF8("Renamed"));
    }
    merge(person, copy);
    EXPECT_EQ(shown(person), "Renamed1 MineB1 MineC2; Renamed:-/0 MineB:Office/1 MineC:-/0");
}

// Names of another program's objects holding a line break and a mark that
// turns the writing direction round: a refusal shows each as its number,
// so that its words reach the person and the phone as they were written.
TEST_F(ReceivedReadingTest, RefusalsShowNamesAsTheirCharacters) {
    const struct {
        const char* what;
        const char* script;
        const char* shown;
    } cases[] = {
        {"a view", "CREATE VIEW \"v\n\u202Eevil\" AS SELECT 1;", "v\\x0A\\u{202E}evil"},
        {"a computed column",
         "ALTER TABLE wishes ADD COLUMN \"c\n\u202E\" GENERATED ALWAYS AS (1) VIRTUAL;",
         "c\\x0A\\u{202E}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cause = Refusal(WriteDocument("names.mwsql", 1, c.script));
        EXPECT_NE(cause.find(c.shown), std::string::npos) << cause;
        EXPECT_EQ(cause.find('\n'), std::string::npos) << cause;
        EXPECT_EQ(cause.find("\u202E"), std::string::npos) << cause;
        std::filesystem::remove(PathOf("names.mwsql"));
    }
}

} // namespace
