// Files whose parent links nest tasks tens of thousands deep, deeper than a
// level's 16 bits can count, through every way a document file comes in:
// opening a SQLite document with the check's repairs made and declined, a
// desktop document both ways, File > Import, the file the phone sends (as
// received, merged into a document and made a new document) and the WebDAV
// sync's merge. At each, every task comes in and in its order, no level
// wraps round, each task below the outline's eighth level moves up to the
// eighth, and the note counts every task moved.
#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MacSanityChecker.h"
#include "Mac/Sources/OpenedDataSet.h"

#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishRecord.h"
#include "Platform/DebuggingHooks.h"
#include "Support/ScratchFolder.h"
#include "Support/SweepSize.h"
#include "network/WebDAVSync.h"
#include "planner/network/WebDAVSyncSupport.h"
#include "planner/support/AlertHooks.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestDocument.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::SilentHooks;

using TestSupport::TestDocument;

constexpr int kDeepestLevel = 8;

// An outline as a file holds it: each task's depth by its parent links, in
// outline order. Task i has the ID i + 1 and the name "T<i + 1>".
struct Shape {
    const char* mName;
    std::vector<int> mDepths;

    // The tasks deeper than the outline's deepest level.
    std::uint32_t Deeper() const {
        return static_cast<std::uint32_t>(std::count_if(
            mDepths.begin(), mDepths.end(), [](int depth) { return depth > kDeepestLevel; }));
    }
};

// A chain of parents from the top level down to the depth.
void AppendChain(std::vector<int>& depths, int from, int depth) {
    for (int level = from; level <= depth; ++level) {
        depths.push_back(level);
    }
}

Shape OneChain(const char* name, int depth) {
    Shape shape{name, {}};
    AppendChain(shape.mDepths, 1, depth);
    return shape;
}

// Top-level sections with a few flat tasks, a deep chain under a task of
// the second one, more tasks under the chain's first levels after it, and
// a section after them all.
Shape ChainUnderSections(const char* name, int depth) {
    Shape shape{name, {1, 2, 2, 1, 2, 3}};
    AppendChain(shape.mDepths, 4, depth);
    shape.mDepths.insert(shape.mDepths.end(), {9, 8, 7, 4, 3, 2, 1, 2});
    return shape;
}

// Chains side by side: each a top-level section of its own.
Shape SeveralChains(const char* name, int chains, int depth) {
    Shape shape{name, {}};
    for (int i = 0; i < chains; ++i) {
        AppendChain(shape.mDepths, 1, depth);
    }
    return shape;
}

// Each task's parent and next section as positions plus one (0 for none).
struct Links {
    std::vector<int> mParent;
    std::vector<int> mNextSection;
};

Links LinksOf(const std::vector<int>& depths) {
    const int count = static_cast<int>(depths.size());
    Links links{std::vector<int>(depths.size(), 0), std::vector<int>(depths.size(), 0)};
    std::vector<int> open;
    for (int i = 0; i < count; ++i) {
        while (!open.empty() && depths[open.back()] >= depths[i]) {
            links.mNextSection[open.back()] = i + 1;
            open.pop_back();
        }
        links.mParent[i] = open.empty() ? 0 : open.back() + 1;
        open.push_back(i);
    }
    return links;
}

std::string NameOf(std::size_t position) {
    return "T" + std::to_string(position + 1);
}

// A SQLite document of the shape, its rows written directly, each level the
// task's depth.
void WriteSQLite(const Shape& shape, const std::filesystem::path& path) {
    std::filesystem::remove(path);
    { SQLiteContext file(path.c_str(), false); }
    const Links links = LinksOf(shape.mDepths);
    const auto count = static_cast<std::int64_t>(shape.mDepths.size());
    Vantrell::SQLite::Database database(path.c_str());
    database.Execute("PRAGMA synchronous = OFF");
    Vantrell::SQLite::Transaction transaction(database);
    {
        Vantrell::SQLite::Statement insert(
            database,
            "INSERT INTO wishes (wishID, name, nextID, prevID, level, bulletType, parentID, "
            "nextSectionID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (std::int64_t id = 1; id <= count; ++id) {
            const auto i = static_cast<std::size_t>(id - 1);
            const bool parent = id < count && shape.mDepths[i + 1] > shape.mDepths[i];
            insert.Reset();
            insert.Bind(1, id);
            insert.Bind(2, NameOf(i));
            insert.Bind(3, id < count ? id + 1 : 0);
            insert.Bind(4, id - 1);
            insert.Bind(5, static_cast<std::int64_t>(shape.mDepths[i]));
            insert.Bind(6, static_cast<std::int32_t>(parent ? kBulletExpanded : kBulletNoChildren));
            insert.Bind(7, static_cast<std::int64_t>(links.mParent[i]));
            insert.Bind(8, static_cast<std::int64_t>(links.mNextSection[i]));
            insert.Step();
        }
    }
    for (const auto& [global, value] : {std::pair{SQLiteContext::kFirstWishID, std::int64_t{1}},
                                        std::pair{SQLiteContext::kLastWishID, count}}) {
        Vantrell::SQLite::Statement set(
            database, "INSERT OR REPLACE INTO globals (id, value, modstamp) VALUES (?, ?, 0)");
        set.Bind(1, static_cast<std::int32_t>(global));
        set.Bind(2, value);
        set.Step();
    }
    transaction.Commit();
}

// A desktop document of the shape: its 16-bit level field holds each depth
// as far as it reaches.
void WriteDesktop(const Shape& shape, const std::filesystem::path& path) {
    const Links links = LinksOf(shape.mDepths);
    const auto count = static_cast<WishID>(shape.mDepths.size());
    DesktopContext document(false);
    // Coloured once at the end, not once per new task.
    Context::ToplevelColorBatch colors(document);
    for (WishID id = 1; id <= count; ++id) {
        document.CreateBlankWish(id)->SetName(MacFramework::String::UTF8(NameOf(id - 1)));
    }
    for (WishID id = 1; id <= count; ++id) {
        const auto i = static_cast<std::size_t>(id - 1);
        const Wish task = document.FindWish(id);
        task->SetNextWish(id < count ? id + 1 : 0);
        task->SetPrevWish(id - 1);
        task->SetParentID(static_cast<WishID>(links.mParent[i]));
        task->SetNextSectionID(static_cast<WishID>(links.mNextSection[i]));
        task->SetWishLevel(shape.mDepths[i]);
        if (id < count && shape.mDepths[i + 1] > shape.mDepths[i]) {
            task->SetWishBulletType(kBulletExpanded);
        }
    }
    document.SetFirstWishID(1);
    document.SetLastWishID(count);
    document.WriteMWDFile(path);
}

// What differs from the shape moved up: every task, in order, each at its
// depth or the deepest level, the outline's links sound; the first few
// differences.
std::string Differences(Context& context, const Shape& shape) {
    std::string differences;
    int reported = 0;
    auto report = [&](const std::string& text) {
        if (reported++ < 5) {
            differences += text + "\n";
        }
    };
    if (context.CountWishes() != shape.mDepths.size()) {
        report("holds " + std::to_string(context.CountWishes()) + " tasks of " +
               std::to_string(shape.mDepths.size()));
    }
    std::size_t position = 0;
    for (Wish w = context.FindFirstWish(); w && position <= shape.mDepths.size();
         w = w->Next(), ++position) {
        if (position == shape.mDepths.size()) {
            report("the outline goes on after the last task");
            break;
        }
        const std::string name = w->GetName().to_utf8();
        const int level = std::min(shape.mDepths[position], kDeepestLevel);
        if (name != NameOf(position) || w->GetLevel() != level ||
            w->GetRecordExistence() != kRecordExists) {
            report("at " + NameOf(position) + ": " + name + " at level " +
                   std::to_string(w->GetLevel()) + ", existence " +
                   std::to_string(w->GetRecordExistence()) + "; expected level " +
                   std::to_string(level));
        }
    }
    if (position != shape.mDepths.size()) {
        report("the outline holds " + std::to_string(position) + " tasks in order");
    }
    const std::string problems = TestSupport::OutlineProblems(context);
    if (!problems.empty()) {
        report(problems.substr(0, 500));
    }
    return differences;
}

// What a door brought, and the number its note gave (none when it tells
// nothing of its own).
struct Brought {
    std::string mDifferences;
    std::optional<std::uint32_t> mMovedUp;
};

// The answer Cancel: the opening's checker ends the check at its first
// repair.
class Declining : public SanityChecker {
public:
    bool RepairProblem(const char*) override { throw MacSanityChecker::UserCanceled(); }
    bool RepairWishProblem(const char*) override { throw MacSanityChecker::UserCanceled(); }
};

class CountingImport : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
    void TasksMovedUp(std::uint32_t count) override { mMovedUp = count; }
    std::uint32_t mMovedUp = 0;
};

class DeepChainDoorsTest : public ScratchFolder {
protected:
    std::filesystem::path CopyOf(const std::filesystem::path& file, const std::string& name) {
        const std::filesystem::path copy = PathOf(name);
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }

    Brought OpenSQLite(const Shape& shape, SanityChecker& checker) {
        const Vantrell::Merrow::SQLiteDocumentCopy copy(mSQLite);
        DesktopContext document(false);
        Vantrell::Merrow::OpenedDataSetMends mends;
        {
            SQLiteContext source(copy.GetPath().c_str(), false);
            source.GetDatabase().Execute("PRAGMA synchronous = OFF");
            Vantrell::SQLite::Transaction repairs(source.GetDatabase());
            mends = Vantrell::Merrow::CopyOpenedDataSet(source, checker, document);
            repairs.Commit();
        }
        return {Differences(document, shape), mends.mTasksMovedUp};
    }

    Brought OpenDesktop(const Shape& shape, SanityChecker& checker) {
        DesktopContext document(false);
        document.LoadMWDFile(mDesktop);
        const Vantrell::Merrow::OpenedDataSetMends mends =
            Vantrell::Merrow::CheckOpenedDataSet(document, checker);
        return {Differences(document, shape), mends.mTasksMovedUp};
    }

    Brought Import(const Shape& shape) {
        DesktopContext document(false);
        CountingImport handler;
        document.Perform(std::make_unique<InsertExchangeFileAction>(document, mSQLite, handler));
        return {Differences(document, shape), handler.mMovedUp};
    }

    // The file as received: checked and moved up, as the phone gets it back
    // once merged.
    Brought Received(const Shape& shape) {
        Vantrell::Merrow::ReceivedFile file(
            Vantrell::Merrow::OpenReceivedDocument(CopyOf(mSQLite, "received.mwsql")));
        return {Differences(file.GetData(), shape), file.GetTasksMovedUp()};
    }

    Brought PhoneMerge(const Shape& shape) {
        TestDocument local("Local.mwd");
        http::server::MacDocumentDelegate delegate(
            []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("unused"); });
        http::server::MacDocument served(delegate, local.mContext.GetContextID(), "Local.mwd");
        served.SyncWith(CopyOf(mSQLite, "posted.mwsql"));
        return {Differences(local.mContext, shape), std::nullopt};
    }

    Brought PhoneNewDocument(const Shape& shape) {
        std::unique_ptr<TestDocument> made;
        http::server::MacDocumentDelegate delegate([&made]() -> Vantrell::Merrow::SyncedDocument& {
            made = std::make_unique<TestDocument>();
            return *made;
        });
        delegate.NewDocument(CopyOf(mSQLite, "new.mwsql"));
        if (!made) {
            return {"no document was made", std::nullopt};
        }
        return {Differences(made->mContext, shape), std::nullopt};
    }

    Brought WebDAVMerge(const Shape& shape) {
        TestDocument local("Dav.mwd");
        ScriptedServer server;
        std::ifstream in(mSQLite, std::ios::binary);
        server.file.assign(std::istreambuf_iterator<char>(in), {});
        server.hasFile = true;
        bool ended = false;
        std::string failure;
        std::uint32_t movedUp = 0;
        auto* sync = new Vantrell::Merrow::WebDAVSync(server.Connect(), local.mContext,
                                                      "http://dav.example/doc.mwsql",
                                                      [&](Vantrell::Merrow::WebDAVSync& done) {
                                                          ended = true;
                                                          movedUp = done.GetTasksMovedUp();
                                                          if (!done.Succeeded()) {
                                                              failure = done.GetMessage();
                                                          }
                                                      });
        sync->Start();
        while (!ended) {
            RunCurrentEventLoop(0);
        }
        if (!failure.empty()) {
            return {"refused: " + failure, std::nullopt};
        }
        return {Differences(local.mContext, shape), movedUp};
    }

    // Every door on the shape, or those named, each file written once.
    void ThroughEveryDoor(const Shape& shape, const std::vector<std::string>& only = {}) {
        const SilentHooks hooks;
        mSQLite = PathOf("deep.mwsql");
        mDesktop = PathOf("deep.mwd");
        WriteSQLite(shape, mSQLite);
        WriteDesktop(shape, mDesktop);
        const std::vector<std::pair<const char*, std::function<Brought()>>> doors = {
            {"open, Repair",
             [&] {
                 SanityChecker repairing;
                 return OpenSQLite(shape, repairing);
             }},
            {"open, Cancel",
             [&] {
                 Declining declining;
                 return OpenSQLite(shape, declining);
             }},
            {"a desktop document, Repair",
             [&] {
                 SanityChecker repairing;
                 return OpenDesktop(shape, repairing);
             }},
            {"a desktop document, Cancel",
             [&] {
                 Declining declining;
                 return OpenDesktop(shape, declining);
             }},
            {"File > Import", [&] { return Import(shape); }},
            {"the file the phone sends", [&] { return Received(shape); }},
            {"the phone's merge", [&] { return PhoneMerge(shape); }},
            {"the phone's new document", [&] { return PhoneNewDocument(shape); }},
            {"the WebDAV merge", [&] { return WebDAVMerge(shape); }},
        };
        for (const auto& [door, run] : doors) {
            if (!only.empty() && std::find(only.begin(), only.end(), door) == only.end()) {
                continue;
            }
            SCOPED_TRACE(std::string(shape.mName) + ", " + door);
            Brought brought;
            try {
                brought = run();
            } catch (const std::exception& error) {
                brought.mDifferences = std::string("refused: ") + error.what();
            }
            EXPECT_EQ(brought.mDifferences, "");
            if (brought.mMovedUp) {
                EXPECT_EQ(*brought.mMovedUp, shape.Deeper());
            }
        }
    }

    std::filesystem::path mSQLite;
    std::filesystem::path mDesktop;
};

// Around the depths a 16-bit level holds: one past its deepest (32,767),
// and a chain past it under sections; the deepest itself too in the whole
// sweep (MERROW_WHOLE_SWEEPS=1). Each chain takes minutes through the nine
// doors in a sanitized build on a busy machine.
TEST_F(DeepChainDoorsTest, ChainsAroundTheDeepestLevelAFieldHolds) {
    std::vector<Shape> shapes = {OneChain("one chain 32,768 deep", 32768),
                                 ChainUnderSections("a chain 33,000 deep under sections", 33000)};
    if (TestSupport::WholeSweeps()) {
        shapes.push_back(OneChain("one chain 32,767 deep", 32767));
    }
    for (const Shape& shape : shapes) {
        ThroughEveryDoor(shape);
    }
}

// Far deeper, where a 16-bit level wraps to 0 and beyond. Every run takes
// the chain whose deepest task's level wraps to exactly 0 through the doors
// that open a document: the desktop document, whose 16-bit level field
// holds the wrapped depth, and the SQLite document, with either answer to
// the check's question (under a minute in a sanitized build on a busy
// core). The whole sweep (MERROW_WHOLE_SWEEPS=1) takes it and deeper chains
// through every door, several times longer.
TEST_F(DeepChainDoorsTest, SlowChainsFarDeeperThanAFieldHolds) {
    if (!TestSupport::WholeSweeps()) {
        ThroughEveryDoor(OneChain("one chain 65,536 deep", 65536),
                         {"open, Repair", "open, Cancel", "a desktop document, Repair",
                          "a desktop document, Cancel"});
        return;
    }
    for (const Shape& shape :
         {OneChain("one chain 65,536 deep", 65536), OneChain("one chain 100,000 deep", 100000),
          SeveralChains("three chains 33,000 deep", 3, 33000)}) {
        ThroughEveryDoor(shape);
    }
}

} // namespace
