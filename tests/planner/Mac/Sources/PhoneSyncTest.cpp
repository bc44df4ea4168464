// The documents served to the phone, end to end: a sync server on loopback
// over open test documents, curl and sqlite3 as the phone's side in child
// processes while the test's main thread serves the hand-offs.
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/SyncServer.h"

#include "Engine/PlaceRecord.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebuggingHooks.h"
#include "Platform/DualChannel.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScratchFolder.h"
#include "planner/support/AlertHooks.h"
#include "planner/support/DamagedIndex.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/FaultyVFS.h"
#include "planner/support/GeneratedOutlines.h"
#include "planner/support/LinkRings.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "planner/support/TestDocument.h"

#include <Carbon/CarbonEvents.h>

#include <boost/system/system_error.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

using MacFramework::String;
using TestSupport::TestDocument;

namespace {

using TestSupport::CapturedAlerts;

struct Heard : public WishMonitor {
    void ChangedWishes() override { ++mSummaries; }
    void ChangedWishName(Wish) override { ++mRenames; }
    int mSummaries = 0;
    int mRenames = 0;
};

class PhoneSync : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directories(PathOf("tmp"));
        mData = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", PathOf("data").c_str());
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", PathOf("tmp").c_str());
        mDocument = std::make_unique<TestDocument>("Plans.mwd");
        const TestSupport::OutlineFixture outline(mDocument->mContext, "Home1 Paint2 Work1");
        mDelegate = std::make_shared<http::server::MacDocumentDelegate>(
            [this]() -> Vantrell::Merrow::SyncedDocument& {
                mNewDocuments.push_back(std::make_unique<TestDocument>());
                return *mNewDocuments.back();
            });
        mServer = std::make_unique<Vantrell::Merrow::SyncServer>("127.0.0.1", "0", mDelegate);
        mURL = "http://127.0.0.1:" + std::to_string(mServer->GetPort());
    }
    void TearDown() override {
        mServer.reset();
        // Every request's temporaries are gone with its reply.
        EXPECT_EQ(Listing(PathOf("tmp")), "");
        mNewDocuments.clear();
        mDocument.reset();
        mData.reset();
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // Runs the shell command as a child process while this (the main)
    // thread serves the server's hand-offs; what it printed.
    std::string Peer(const std::string& command) {
        const std::string redirected = command + " > '" + PathOf("peer.out").string() + "'";
        const char* arguments[] = {"/bin/sh", "-c", redirected.c_str(), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments),
                          environ) != 0) {
            ADD_FAILURE() << "cannot run " << command;
            return {};
        }
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            RunCurrentEventLoop(0.01);
        }
        return Read(PathOf("peer.out"));
    }
    // The whole reply, status line and headers included.
    std::string Curl(const std::string& options, const std::string& path) {
        return Peer("curl -sS -i --http1.0 --max-time 30 " + options + " '" + mURL + path + "'");
    }
    // Stores the reply's body in the file; the status code.
    std::string CurlToFile(const std::string& options, const std::string& path,
                           const std::string& file) {
        return Peer("curl -sS --http1.0 --max-time 30 " + options + " -o '" +
                    PathOf(file).string() + "' -w '%{http_code}' '" + mURL + path + "'");
    }
    std::string SQL(const std::string& file, const std::string& statements) {
        return Peer("sqlite3 '" + PathOf(file).string() + "' \"" + statements + "\"");
    }
    std::string DocumentPath() const {
        return "/open/" + std::to_string(mDocument->mContext.GetContextID());
    }
    // The document as the phone gets it, in the file.
    void Fetch(const std::string& file) { ASSERT_EQ(CurlToFile("", DocumentPath(), file), "200"); }
    static std::string PostFile(const std::filesystem::path& file) {
        return "--data-binary '@" + file.string() + "'";
    }
    bool CanUndo(TestDocument& document) {
        String name;
        return document.mContext.GetActionQueue().CurrentUndoActionName(name);
    }

    CapturedAlerts mAlerts;
    std::unique_ptr<TestDocument> mDocument;
    std::vector<std::unique_ptr<TestDocument>> mNewDocuments;
    std::shared_ptr<http::server::MacDocumentDelegate> mDelegate;
    std::unique_ptr<Vantrell::Merrow::SyncServer> mServer;
    std::string mURL;

private:
    std::unique_ptr<ScopedEnvironment> mData;
    std::unique_ptr<ScopedEnvironment> mTemporary;
};

const std::string kInternalError = "HTTP/1.0 500 Internal Server Error\r\n";

} // namespace

TEST_F(PhoneSync, TheListedDocumentComesAsAFileSqliteAccepts) {
    const std::string listing = Curl("", "/open/");
    EXPECT_NE(listing.find("<name>Plans.mwd</name>\n    <path>" + DocumentPath() + "</path>"),
              std::string::npos)
        << listing;
    Fetch("phone.mwsql");
    EXPECT_EQ(SQL("phone.mwsql", "PRAGMA integrity_check; SELECT name FROM wishes WHERE "
                                 "contextID = 0 ORDER BY name; PRAGMA freelist_count;"),
              "ok\nHome\nPaint\nWork\n0\n");
    EXPECT_EQ(mDocument->mSuspended, 0);
}

// The phone renamed a task (raising the task's stamp and the file's, as it
// does) while the desktop renamed another: both sides end with both names,
// the views hear one summary, and the returned file holds its To Do list.
TEST_F(PhoneSync, APostedCopyIsMergedAndTheMergeComesBack) {
    Fetch("phone.mwsql");
    SQL("phone.mwsql", "UPDATE globals SET value = value + 1 WHERE id = 10; "
                       "UPDATE wishes SET name = 'Paint the fence', modificationStamp = "
                       "(SELECT value FROM globals WHERE id = 10) WHERE name = 'Paint';");
    mDocument->mContext.FindWishByName("Work")->SetName(String::UTF8("Office"));
    Heard heard;
    mDocument->mContext.GetWishUIChannel().AddMonitor(&heard);

    EXPECT_EQ(CurlToFile(PostFile(PathOf("phone.mwsql")), DocumentPath(), "merged.mwsql"), "200");
    EXPECT_TRUE(mDocument->mContext.FindWishByName("Paint the fence"));
    EXPECT_TRUE(mDocument->mContext.FindWishByName("Office"));
    EXPECT_EQ(heard.mSummaries, 1);
    EXPECT_EQ(heard.mRenames, 0);
    EXPECT_EQ(mDocument->mSuspended, 1);
    EXPECT_EQ(mDocument->mResumed, 1);
    EXPECT_EQ(SQL("merged.mwsql", "PRAGMA integrity_check; SELECT name FROM wishes WHERE "
                                  "contextID = 0 ORDER BY name; SELECT count(*) > 0 FROM wishes "
                                  "WHERE contextID = 0 AND priority > 0; PRAGMA freelist_count;"),
              "ok\nHome\nOffice\nPaint the fence\n1\n0\n");
    EXPECT_TRUE(mAlerts.Messages().empty());
}

// A posted copy whose key index lacks the renamed task's entry (its text
// still ours, so the quick check passes) brings the rename too: the
// received file's indexes are built again before it is read.
TEST_F(PhoneSync, ADamagedIndexInAPostedCopyHidesNoTask) {
    Fetch("phone.mwsql");
    SQL("phone.mwsql", "UPDATE globals SET value = value + 1 WHERE id = 10; "
                       "UPDATE wishes SET name = 'Paint the fence', modificationStamp = "
                       "(SELECT value FROM globals WHERE id = 10) WHERE name = 'Paint'; "
                       "DROP INDEX wishIDs; CREATE UNIQUE INDEX wishIDs ON wishes (wishID, "
                       "contextID) WHERE name <> 'Paint the fence'; PRAGMA writable_schema = ON; "
                       "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX wishIDs ON wishes "
                       "(wishID, contextID)' WHERE name = 'wishIDs';");
    EXPECT_EQ(CurlToFile(PostFile(PathOf("phone.mwsql")), DocumentPath(), "merged.mwsql"), "200");
    EXPECT_TRUE(mDocument->mContext.FindWishByName("Paint the fence"));
    EXPECT_EQ(SQL("merged.mwsql", "PRAGMA integrity_check; SELECT name FROM wishes WHERE "
                                  "contextID = 0 ORDER BY name;"),
              "ok\nHome\nPaint the fence\nWork\n");
    EXPECT_TRUE(mAlerts.Messages().empty());
}

// A posted copy with a damaged index of another name (a person's own, a
// key index in other letters) that lacks the task, the place or the event
// the phone changed: each change is merged, and the file sent back is
// whole, holding our own indexes alone.
TEST_F(PhoneSync, ADamagedIndexOfAnotherNameInAPostedCopyHidesNoRecord) {
    Context& desktop = mDocument->mContext;
    const WishID task = desktop.FindWishByName("Paint")->GetWishID();
    const Place place = desktop.CreatePlace(String::UTF8("Garden"), 0);
    const Context::Appointment event = desktop.CreateAppointment(task, Time(221000000), true, 0);
    const auto id = [](std::uint64_t value) {
        return std::to_string(static_cast<std::int64_t>(value));
    };
    const std::map<std::string, std::string> hidden = {
        {"wishes", "wishID = " + id(task)},
        {"places", "placeID = " + id(place->GetPlaceID())},
        {"appointments", "appointmentID = " + id(event->GetAppointmentID())}};
    int round = 0;
    for (const TestSupport::DamagedIndex& index : TestSupport::DamagedIndexesOfOtherNames()) {
        SCOPED_TRACE(index.mCase);
        const std::string n = std::to_string(++round);
        Fetch("phone.mwsql");
        const std::string stamp = "modificationStamp = (SELECT value FROM globals WHERE id = 10)";
        SQL("phone.mwsql", "UPDATE globals SET value = value + 1 WHERE id = 10; UPDATE wishes SET "
                           "name = 'Paint " +
                               n + "', " + stamp + " WHERE contextID = 0 AND " +
                               hidden.at("wishes") + "; UPDATE places SET name = 'Garden " + n +
                               "', " + stamp + " WHERE contextID = 0 AND " + hidden.at("places") +
                               "; UPDATE appointments SET notes = 'Dentist " + n + "', " + stamp +
                               " WHERE contextID = 0 AND " + hidden.at("appointments") + ";");
        TestSupport::DamageIndex(PathOf("phone.mwsql"), index, hidden.at(index.mTable));
        ASSERT_NE(TestSupport::IntegrityCheck(PathOf("phone.mwsql")), "ok");

        EXPECT_EQ(CurlToFile(PostFile(PathOf("phone.mwsql")), DocumentPath(), "merged.mwsql"),
                  "200");
        EXPECT_EQ(desktop.FindWish(task)->GetName().to_utf8(), "Paint " + n);
        EXPECT_EQ(place->GetName().to_utf8(), "Garden " + n);
        EXPECT_EQ(event->GetNotes().to_utf8(), "Dentist " + n);
        EXPECT_EQ(TestSupport::IntegrityCheck(PathOf("merged.mwsql")), "ok");
        // What comes back is a file of ours: our indexes alone.
        EXPECT_EQ(TestSupport::HasIndex(PathOf("merged.mwsql"), index.mIndex),
                  TestSupport::IsOurKeyIndex(index.mIndex));
        EXPECT_TRUE(mAlerts.Messages().empty());
    }
}

TEST_F(PhoneSync, APostedNewDocumentIsOpenedUnsaved) {
    Fetch("phone.mwsql");
    EXPECT_EQ(Curl(PostFile(PathOf("phone.mwsql")), "/open/"),
              "HTTP/1.0 200 OK\r\nContent-Length: 0\r\nContent-Type: text/plain; "
              "charset=UTF-8\r\n\r\n");
    ASSERT_EQ(mNewDocuments.size(), 1u);
    TestDocument& opened = *mNewDocuments.front();
    EXPECT_EQ(TestSupport::DumpDataSet(opened.mContext),
              TestSupport::DumpDataSet(mDocument->mContext));
    EXPECT_EQ(opened.mResumed, 1);
    const std::string listing = Curl("", "/open/");
    EXPECT_NE(listing.find("<name>Plans.mwd</name>"), std::string::npos) << listing;
    EXPECT_NE(listing.find("<name>(Unsaved)</name>\n    <path>/open/" +
                           std::to_string(opened.mContext.GetContextID()) + "</path>"),
              std::string::npos)
        << listing;
}

// A posted file whose outline links go round, merged into a document or
// opened as a new one: its links are rebuilt as the check rebuilds them,
// and the document holds every task in an outline whose links hold.
TEST_F(PhoneSync, APostedFileWhoseLinksGoRoundComesInWhole) {
    for (const TestSupport::LinkRing& ring : TestSupport::LinkRings()) {
        SCOPED_TRACE(ring.mName);
        TestSupport::WriteDocumentWithRing(PathOf("ring.mwsql"), ring);
        mNewDocuments.clear();
        EXPECT_EQ(CurlToFile(PostFile(PathOf("ring.mwsql")), "/open/", "reply"), "200");
        ASSERT_EQ(mNewDocuments.size(), 1u);
        EXPECT_EQ(TestSupport::DescribeOutline(mNewDocuments.front()->mContext), ring.mRebuilt);

        TestSupport::WriteDocumentWithRing(PathOf("ring.mwsql"), ring);
        EXPECT_EQ(CurlToFile(PostFile(PathOf("ring.mwsql")), DocumentPath(), "merged.mwsql"),
                  "200");
        Context& merged = mDocument->mContext;
        EXPECT_EQ(TestSupport::LinkProblems(merged), "");
        for (const char* name : {"Home", "A", "B", "C", "D", "E", "F"}) {
            EXPECT_TRUE(merged.FindWishByName(name)) << name;
        }
        EXPECT_EQ(SQL("merged.mwsql", "PRAGMA integrity_check;"), "ok\n");
        EXPECT_TRUE(mAlerts.Messages().empty());
    }
}

// Files whose outline links once held the program for good (or lost a task,
// or hid tasks deeper than the outline's levels), whose odd identities ended
// it or lost tasks, or whose definitions of another program froze it,
// posted to the phone's port: the new document and the merge end, each with
// every task in an outline whose links hold, the deep tasks moved up and
// the person told; a file refused for what it holds is answered 400.
TEST_F(PhoneSync, PostedFilesWhoseLinksTheGeneratorFoundComeInWhole) {
    for (const TestSupport::NamedOutline& found : TestSupport::FoundOutlines()) {
        SCOPED_TRACE(found.mName);
        const std::size_t alerts = mAlerts.Messages().size();
        const bool deep = found.mOutline.mTasks.size() > 8;
        // Each task by every unit of its name, which may hold NUL; in the
        // document the files before were merged into, a task the document
        // held under the same identity may keep the name it had there.
        const auto inWhole = [&](Context& context, bool merged) {
            EXPECT_EQ(TestSupport::LinkProblems(context), "");
            for (std::size_t i = 0; i < found.mOutline.mTasks.size(); ++i) {
                using Units = std::basic_string<UniChar>;
                const Units name(found.mOutline.TaskName(i));
                const Units plain(MacFramework::String::UTF8("T" + std::to_string(i + 1)));
                Wish task = context.FindFirstWish();
                while (task && Units(task->GetName()) != name &&
                       !(merged && Units(task->GetName()) == plain)) {
                    task = task->Next();
                }
                ASSERT_TRUE(task) << "T" << i + 1;
                EXPECT_LE(task->GetLevel(), 8) << "T" << i + 1;
            }
        };
        TestSupport::WriteGeneratedOutline(found.mOutline, PathOf("links.mwsql"));
        mNewDocuments.clear();
        if (found.mOutline.RefusedForForeign()) {
            // Refused, and the phone told so; nothing made or changed.
            const std::string dump = TestSupport::DumpDataSet(mDocument->mContext);
            EXPECT_EQ(CurlToFile(PostFile(PathOf("links.mwsql")), "/open/", "reply"), "400");
            EXPECT_EQ(CurlToFile(PostFile(PathOf("links.mwsql")), DocumentPath(), "reply"), "400");
            EXPECT_TRUE(mNewDocuments.empty());
            EXPECT_EQ(TestSupport::DumpDataSet(mDocument->mContext), dump);
            continue;
        }
        EXPECT_EQ(CurlToFile(PostFile(PathOf("links.mwsql")), "/open/", "reply"), "200");
        ASSERT_EQ(mNewDocuments.size(), 1u);
        inWhole(mNewDocuments.front()->mContext, false);

        TestSupport::WriteGeneratedOutline(found.mOutline, PathOf("links.mwsql"));
        EXPECT_EQ(CurlToFile(PostFile(PathOf("links.mwsql")), DocumentPath(), "merged.mwsql"),
                  "200");
        inWhole(mDocument->mContext, true);
        // Events that start at no instant are left out, and said.
        bool leftOut = false;
        for (std::size_t i = 0; i < found.mOutline.mEvents.size(); ++i) {
            leftOut = leftOut || found.mOutline.StartsAtNoInstant(i);
        }
        const std::vector<std::string> shown = mAlerts.Messages();
        ASSERT_EQ(shown.size(), alerts + (deep || leftOut ? 2 : 0));
        for (std::size_t i = alerts; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i],
                      deep ? "6 tasks in the file were nested deeper than the outline\u2019s "
                             "eight levels. They were moved up to the eighth level."
                           : "2 events start at no time Merrow can show (they have no date, or "
                             "start never), so they were left out. Their tasks: \u201cT3\u201d, "
                             "\u201cT1\u201d.");
        }
    }
}

// A file that is no document, merged or opened: 400, which tells the
// phone, and nothing changes, nothing is made and nothing is shown on the
// desktop (the monitor logged such files as unhandled exceptions). An empty
// file too, which SQLite would take for a new database: any peer could
// otherwise plant empty documents.
TEST_F(PhoneSync, RefusedFilesChangeNothing) {
    Fetch("phone.mwsql");
    const struct {
        const char* file;
        const char* statements;
        const char* said;
    } holding[] = {
        {"trigger.mwsql",
         "CREATE TRIGGER wipe AFTER UPDATE ON wishes BEGIN DELETE FROM wishes; END;",
         "it holds the trigger \u201Cwipe\u201D"},
        {"view.mwsql", "CREATE VIEW names AS SELECT name FROM wishes;",
         "it holds the view \u201Cnames\u201D"},
        {"computed.mwsql", "ALTER TABLE wishes ADD COLUMN twice INTEGER AS (level * 2);",
         "a column (\u201Ctwice\u201D)"},
    };
    for (const auto& file : holding) {
        std::filesystem::copy_file(PathOf("phone.mwsql"), PathOf(file.file));
        SQL(file.file, file.statements);
    }
    Write("text.mwsql", "Not a database, but long enough to be mistaken for one? No.");
    Write("empty.mwsql", "");
    // A database's header, and then no database.
    Write("header.mwsql", Read(PathOf("phone.mwsql")).substr(0, 100) + std::string(4000, 'x'));
    const std::string dump = TestSupport::DumpDataSet(mDocument->mContext);
    const std::string stamps = TestSupport::DumpStamps(mDocument->mContext);
    const std::string refused = "HTTP/1.0 400 Bad Request\r\nContent-Length: 46\r\nContent-Type: "
                                "text/plain; charset=UTF-8\r\n\r\nThe file sent is not a Merrow "
                                "SQLite document.";
    const auto check = [&](const char* file, const std::function<void(const std::string&)>& said) {
        SCOPED_TRACE(file);
        for (const std::string& target : {DocumentPath(), std::string("/open/")}) {
            said(Curl(PostFile(PathOf(file)), target));
        }
        EXPECT_EQ(TestSupport::DumpDataSet(mDocument->mContext), dump);
        EXPECT_EQ(TestSupport::DumpStamps(mDocument->mContext), stamps);
        EXPECT_TRUE(mNewDocuments.empty());
    };
    // What the document holds is named, as opening it on the desktop does.
    for (const auto& file : holding) {
        check(file.file, [&](const std::string& reply) {
            EXPECT_EQ(reply.rfind("HTTP/1.0 400 Bad Request\r\n", 0), 0u) << reply;
            EXPECT_NE(reply.find("\r\n\r\nMerrow cannot read the file sent because "),
                      std::string::npos)
                << reply;
            EXPECT_NE(reply.find(file.said), std::string::npos) << reply;
        });
    }
    for (const char* file : {"text.mwsql", "empty.mwsql", "header.mwsql"}) {
        check(file, [&](const std::string& reply) { EXPECT_EQ(reply, refused); });
    }
    EXPECT_EQ(mAlerts.Messages(), std::vector<std::string>{});
}

// The merge fails inside the synchronisation (the file claims to be the
// document itself): 500 in words, shown on the desktop in words; the
// document,
// its undo history, its channels and its timers are as before.
TEST_F(PhoneSync, AFailedMergeRestoresTheDocument) {
    Fetch("phone.mwsql");
    SQL("phone.mwsql",
        "UPDATE globals SET value = " +
            std::to_string(static_cast<std::int64_t>(mDocument->mContext.GetContextID())) +
            " WHERE id = 12;");
    mDocument->mContext.Perform(std::make_unique<TestSupport::TestAction>(
        [this] { mDocument->mContext.FindWishByName("Work")->SetName(String::UTF8("Office")); }));
    const std::string dump = TestSupport::DumpDataSet(mDocument->mContext);
    Heard heard;
    mDocument->mContext.GetWishUIChannel().AddMonitor(&heard);

    const std::string reply = Curl(PostFile(PathOf("phone.mwsql")), DocumentPath());
    EXPECT_EQ(reply.substr(0, kInternalError.size()), kInternalError) << reply;
    // The desktop and the phone's reply say it in the same words; the
    // details (a source file, an error number) go to the log only.
    ASSERT_EQ(mAlerts.Messages().size(), 1u);
    EXPECT_NE(mAlerts.Messages()[0].find("Merrow was unable to carry out what the phone asked"),
              std::string::npos)
        << mAlerts.Messages()[0];
    EXPECT_NE(reply.find("\r\n\r\nMerrow was unable to carry out what the phone asked"),
              std::string::npos)
        << reply;
    EXPECT_EQ(reply.find("error -50"), std::string::npos) << reply;
    EXPECT_EQ(reply.find(".cpp"), std::string::npos) << reply;
    EXPECT_EQ(TestSupport::DumpDataSet(mDocument->mContext), dump);
    EXPECT_TRUE(CanUndo(*mDocument));
    EXPECT_EQ(mDocument->mSuspended, 1);
    EXPECT_EQ(mDocument->mResumed, 1);
    EXPECT_EQ(heard.mSummaries, 0);
    mDocument->mContext.FindWishByName("Home")->SetName(String::UTF8("House"));
    EXPECT_EQ(heard.mRenames, 1);
}

// Each sync of the received file fails in turn: a request
// either fails and leaves the document as it was, or succeeds with the
// merge both in the document and in the file it returns.
TEST_F(PhoneSync, AFaultInTheReceivedFileNeverHalfChangesTheDocument) {
    Fetch("phone.mwsql");
    SQL("phone.mwsql", "UPDATE globals SET value = value + 1 WHERE id = 10; "
                       "UPDATE wishes SET name = 'Paint the fence', modificationStamp = "
                       "(SELECT value FROM globals WHERE id = 10) WHERE name = 'Paint';");
    TestSupport::FaultyVFS::Install();
    int failures = 0;
    for (int failAt = 1; failAt < 100; ++failAt) {
        SCOPED_TRACE(failAt);
        const std::string before = TestSupport::DumpDataSet(mDocument->mContext);
        TestSupport::FaultyVFS::Arm("mwtemp-", failAt);
        const std::string status =
            CurlToFile(PostFile(PathOf("phone.mwsql")), DocumentPath(), "merged.mwsql");
        const bool fired = TestSupport::FaultyVFS::Fired();
        TestSupport::FaultyVFS::Disarm();
        EXPECT_EQ(mDocument->mSuspended, mDocument->mResumed);
        if (status == "500") {
            ++failures;
            EXPECT_EQ(TestSupport::DumpDataSet(mDocument->mContext), before);
            continue;
        }
        ASSERT_EQ(status, "200");
        EXPECT_TRUE(mDocument->mContext.FindWishByName("Paint the fence"));
        EXPECT_EQ(SQL("merged.mwsql", "PRAGMA integrity_check; SELECT name FROM wishes WHERE "
                                      "contextID = 0 ORDER BY name;"),
                  "ok\nHome\nPaint the fence\nWork\n");
        if (!fired) {
            break;
        }
    }
    EXPECT_GT(failures, 0);
}

// The same faults while a posted file opens as a new document: a request
// either fails and leaves any document it made empty, or opens the whole
// copy.
TEST_F(PhoneSync, AFaultInAPostedNewDocumentLeavesNoHalfCopy) {
    Fetch("phone.mwsql");
    const std::string empty = [] {
        TestDocument fresh;
        return TestSupport::DumpDataSet(fresh.mContext);
    }();
    const std::string whole = TestSupport::DumpDataSet(mDocument->mContext);
    TestSupport::FaultyVFS::Install();
    int failures = 0;
    for (int failAt = 1; failAt < 100; ++failAt) {
        SCOPED_TRACE(failAt);
        mNewDocuments.clear();
        TestSupport::FaultyVFS::Arm("mwtemp-", failAt);
        const std::string reply = Curl(PostFile(PathOf("phone.mwsql")), "/open/");
        const bool fired = TestSupport::FaultyVFS::Fired();
        TestSupport::FaultyVFS::Disarm();
        if (!reply.starts_with("HTTP/1.0 200 OK\r")) {
            ++failures;
            for (const auto& document : mNewDocuments) {
                EXPECT_EQ(TestSupport::DumpDataSet(document->mContext), empty);
            }
            continue;
        }
        ASSERT_EQ(mNewDocuments.size(), 1u);
        EXPECT_EQ(TestSupport::DumpDataSet(mNewDocuments.front()->mContext), whole);
        if (!fired) {
            break;
        }
    }
    EXPECT_GT(failures, 0);
}

// Each write of the merge's file in turn finds the disk full: the phone is
// told so in words and to come again, as a body that finds no room on the
// disk is, the desktop says so too, and the document is as it was.
TEST_F(PhoneSync, ADiskFullDuringAMergeIsAnswered503InWords) {
    Fetch("phone.mwsql");
    SQL("phone.mwsql", "UPDATE globals SET value = value + 1 WHERE id = 10; "
                       "UPDATE wishes SET name = 'Paint the fence', modificationStamp = "
                       "(SELECT value FROM globals WHERE id = 10) WHERE name = 'Paint';");
    TestSupport::FaultyVFS::Install();
    int full = 0;
    for (int failAt = 1; failAt < 200; ++failAt) {
        SCOPED_TRACE(failAt);
        const std::string before = TestSupport::DumpDataSet(mDocument->mContext);
        const std::size_t alerts = mAlerts.Messages().size();
        TestSupport::FaultyVFS::ArmFullDisk("mwtemp-", failAt);
        const std::string reply = Curl(PostFile(PathOf("phone.mwsql")), DocumentPath());
        const bool fired = TestSupport::FaultyVFS::Fired();
        TestSupport::FaultyVFS::Disarm();
        if (reply.starts_with("HTTP/1.0 200 OK\r")) {
            if (!fired) {
                break;
            }
            continue;
        }
        ++full;
        EXPECT_TRUE(reply.starts_with("HTTP/1.0 503 Service Unavailable\r\n")) << reply;
        EXPECT_NE(reply.find("\r\nRetry-After: 60\r\n"), std::string::npos) << reply;
        EXPECT_NE(reply.find("the disk is full. Make room on it and try again."), std::string::npos)
            << reply;
        ASSERT_EQ(mAlerts.Messages().size(), alerts + 1);
        EXPECT_NE(mAlerts.Messages().back().find("the disk is full"), std::string::npos);
        EXPECT_EQ(TestSupport::DumpDataSet(mDocument->mContext), before);
    }
    EXPECT_GT(full, 0);
}

// Listed, then closed before the work on it ran: the work finds nothing and
// the phone is told the document is not there.
TEST_F(PhoneSync, ADocumentClosedAfterListingIsNotFound) {
    const std::unique_ptr<http::server::DocumentEnumerator> documents = mDelegate->AllDocuments();
    ASSERT_TRUE(documents->IsValid());
    const std::shared_ptr<http::server::Document> listed = documents->GetDocument();
    const std::string path = DocumentPath();
    mDocument.reset();
    EXPECT_THROW(listed->SaveTo(PathOf("out.mwsql")), http::server::DocumentClosed);
    EXPECT_THROW(listed->SyncWith(PathOf("out.mwsql")), http::server::DocumentClosed);
    EXPECT_EQ(Curl("", path), "HTTP/1.0 404 Not Found\r\nContent-Length: 38\r\nContent-Type: "
                              "text/plain; charset=UTF-8\r\n\r\nCould not find the requested "
                              "document.");
    EXPECT_FALSE(mDelegate->AllDocuments()->IsValid());
    EXPECT_TRUE(mAlerts.Messages().empty());
}

// While a calendar sync holds the document, the phone is told to come
// again, the document stays as it was and nobody is alerted.
TEST_F(PhoneSync, ADocumentHeldByACalendarSyncAnswers503) {
    Fetch("phone.mwsql");
    const std::string before = TestSupport::DumpDataSet(mDocument->mContext);
    {
        const Vantrell::Merrow::MerrowDataDocument::SyncHold hold(mDocument->mContext);
        EXPECT_EQ(CurlToFile("", DocumentPath(), "held.mwsql"), "503");
        EXPECT_EQ(CurlToFile(PostFile(PathOf("phone.mwsql")), DocumentPath(), "merged.mwsql"),
                  "503");
    }
    EXPECT_EQ(TestSupport::DumpDataSet(mDocument->mContext), before);
    EXPECT_EQ(mDocument->mSuspended, 0);
    EXPECT_TRUE(mAlerts.Messages().empty());
    Fetch("phone.mwsql");
}

// The server thread waits for the main thread, which destroys the server
// instead of serving: the destruction lets the request go, and the work
// posted for it does nothing when it comes up later.
TEST_F(PhoneSync, DestroyingTheServerReleasesAWaitingRequest) {
    Fetch("phone.mwsql");
    const std::string body = Read(PathOf("phone.mwsql"));
    const std::uint16_t port = mServer->GetPort();
    std::string reply;
    std::thread phone([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request =
                "POST /open/ HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char block[4096];
            ssize_t count = 0;
            while ((count = ::recv(fd, block, sizeof block, 0)) > 0) {
                reply.append(block, static_cast<std::size_t>(count));
            }
        }
        ::close(fd);
    });
    while (GetNumEventsInQueue(GetMainEventQueue()) == 0) {
        std::this_thread::yield();
    }
    mServer.reset();
    phone.join();
    EXPECT_TRUE(reply.empty() || reply.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0) == 0)
        << reply;
    for (int i = 0; i < 10; ++i) {
        RunCurrentEventLoop(0.01);
    }
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
    EXPECT_TRUE(mNewDocuments.empty());
    EXPECT_TRUE(mAlerts.Messages().empty());
}

TEST_F(PhoneSync, APortInUseThrowsAndLeavesNoThread) {
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto before = threads();
    EXPECT_THROW(Vantrell::Merrow::SyncServer("127.0.0.1", std::to_string(ntohs(address.sin_port)),
                                              mDelegate),
                 boost::system::system_error);
    EXPECT_EQ(threads(), before);
    ::close(taken);
}
