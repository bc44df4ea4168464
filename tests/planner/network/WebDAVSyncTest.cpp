// The WebDAV sync's chain without a server: a connector that answers each
// request at once from a small in-memory WebDAV file, with scripted
// failures. Every ending is checked for its one completion call, the
// requests sent, the result it reports and the temporary file left behind.
#include "network/WebDAVSync.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/FocusedChannel.h"
#include "Platform/UIChannel.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScratchFolder.h"
#include "network/CocoaConnector.h"
#include "network/WebDAVRequest.h"
#include "planner/network/WebDAVSyncSupport.h"
#include "planner/support/DamagedIndex.h"
#include "planner/support/LinkRings.h"
#include "storage/DesktopContext.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SQLite.h"

#include <gtest/gtest.h>

#include <boost/ref.hpp>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Vantrell::Merrow::ContextAggregator;
using Vantrell::Merrow::WebDAVSync;
using namespace Vantrell::WebDAV;
using MacFramework::String;
using Step = WebDAVSync::Step;

namespace {

constexpr Time kNow{221000000};

// A record-keeping monitor that fails while the merge renames a task.
struct FailingRenameMonitor : public WishMonitor {
    void ChangedWishName(Wish) override { throw std::runtime_error("the monitor failed"); }
};

// Counts what the views hear.
struct ViewCounts : public WishMonitor, public ActionQueueMonitor {
    void ChangedWishes() override { ++mChangedWishes; }
    void ChangedWishName(Wish) override { ++mOther; }
    void ActionQueueSerialNumberChanged() override { ++mSerialChanges; }
    void Reset() { mChangedWishes = mOther = mSerialChanges = 0; }
    int mChangedWishes = 0;
    int mOther = 0;
    int mSerialChanges = 0;
};

// An aggregator that notes that it was used.
class NotingAggregator : public ContextAggregator {
public:
    NotingAggregator(Context& context, int& broadcasts)
        : ContextAggregator(context, {})
        , mBroadcasts(broadcasts) {}
    void BroadcastChanges() override {
        ++mBroadcasts;
        ContextAggregator::BroadcastChanges();
    }

private:
    int& mBroadcasts;
};

// A lock of three seconds is due for renewal after one: the waits of the
// slow merges below reach that point.
constexpr const char* kShortLock = "Second-3";
constexpr auto kRenewalDue = std::chrono::milliseconds(1050);

// A merge whose first steps each wait until a renewal of a short lock is due
// again.
class SlowSteps : public ProgressMonitor {
public:
    explicit SlowSteps(int slowSteps)
        : mSlowSteps(slowSteps) {}
    void Step() override {
        if (mSlowSteps > 0) {
            --mSlowSteps;
            std::this_thread::sleep_for(kRenewalDue);
        }
    }

private:
    int mSlowSteps;
};

// An aggregator whose broadcast, after the merge was kept, waits until a
// renewal of a short lock is due.
class SlowAggregator : public ContextAggregator {
public:
    explicit SlowAggregator(Context& context)
        : ContextAggregator(context, {}) {}
    void BroadcastChanges() override {
        std::this_thread::sleep_for(kRenewalDue);
        ContextAggregator::BroadcastChanges();
    }
};

// The methods with each run of renewals (the LOCKs after the first) as one
// "LOCK*": how many a slow machine sends may vary.
std::vector<std::string> WithRenewalsJoined(const std::vector<std::string>& methods) {
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < methods.size(); ++i) {
        if (i > 0 && methods[i] == "LOCK") {
            if (joined.back() != "LOCK*") {
                joined.push_back("LOCK*");
            }
        } else {
            joined.push_back(methods[i]);
        }
    }
    return joined;
}

} // namespace

class WebDAVSyncTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // The sync's temporary files go into the test's folder.
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", mFolder.c_str());
        const TestSupport::OutlineFixture outline(mLocal, "Home1 Paint2 Work1");
        mWorkID = outline["Work"].GetWishID();
        mLocal.GetWishUIChannel().AddMonitor(static_cast<WishMonitor*>(&mViews));
        mLocal.GetActionQueue().AddMonitor(static_cast<ActionQueueMonitor*>(&mViews));
    }
    void TearDown() override {
        // Nothing but the test's own files stays behind.
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            EXPECT_NE(entry.path().filename().string().rfind("mw-sync-", 0), 0u) << entry.path();
        }
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // The server's file: a copy of the local data set in which a task has
    // a new name ("Office work 1", then 2...).
    void GiveServerAFile() {
        const auto path = PathOf("remote.mwsql");
        {
            SQLiteContext remote(path.c_str(), false);
            remote.CopyFrom(mLocal);
            remote.FindWish(mWorkID)->SetName(
                String::UTF8("Office work " + std::to_string(++mRenames)));
        }
        mServer.file = Read(path);
        mServer.hasFile = true;
        std::filesystem::remove(path);
    }

    std::string ServerDump() {
        const auto path = Write("server-copy.mwsql", mServer.file);
        return DumpOfDocument(path, PathOf("server-dump.mwsql"));
    }

    SyncOutcome Sync(WebDAVSync::AggregatorFactory aggregator = {}) {
        return RunSync(mServer.Connect(), mLocal, "http://dav.example/doc.mwsql",
                       std::move(aggregator));
    }

    FixedClock mClock{kNow};
    std::unique_ptr<ScopedEnvironment> mTemporary;
    DesktopContext mLocal{false};
    WishID mWorkID = 0;
    int mRenames = 0;
    ViewCounts mViews;
    ScriptedServer mServer;
    std::unique_ptr<FailingRenameMonitor> mFailing;
};

// A server without the file answers the download with 404 (a lock on a
// name without a file) or with nothing (a lock that made an empty file):
// either way the upload creates the document from the local data set.
TEST_F(WebDAVSyncTest, TheFirstSyncCreatesTheRemoteDocument) {
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty file" : "no file");
        mServer = ScriptedServer();
        mServer.hasFile = emptyFile;
        const SyncOutcome outcome = Sync();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.succeeded) << outcome.message;
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(mServer.methods,
                  (std::vector<std::string>{"LOCK", "GET", "HEAD", "PUT", "UNLOCK"}));
        EXPECT_EQ(mServer.ifHeader, "<http://dav.example/doc.mwsql> (<opaquelocktoken:1234>)");
        EXPECT_EQ(ServerDump(), TestSupport::DumpDataSet(mLocal));
    }
}

TEST_F(WebDAVSyncTest, TheMergeReachesBothSidesUnderOneSummary) {
    GiveServerAFile();
    const std::uint32_t serial = mLocal.GetActionQueue().GetCurrentSerialNumber();
    const SyncOutcome outcome = Sync();
    ASSERT_TRUE(outcome.succeeded) << outcome.message;
    EXPECT_TRUE(mLocal.FindWishByName("Office work 1"));
    EXPECT_EQ(ServerDump(), TestSupport::DumpDataSet(mLocal));
    // The views heard one summary, not the rename itself, and the undo
    // history ends at the merge.
    EXPECT_EQ(mViews.mOther, 0);
    EXPECT_EQ(mViews.mChangedWishes, 1);
    EXPECT_NE(mLocal.GetActionQueue().GetCurrentSerialNumber(), serial);
    EXPECT_EQ(mLocal.GetWishUIChannel().GetAggregator(), nullptr);
}

// Each copy's record of the other names it, so that the question a
// conflict asks offers two named versions; the server's copy is named by
// its address without the user and password.
TEST_F(WebDAVSyncTest, EachCopyNamesTheOther) {
    GiveServerAFile();
    const SyncOutcome outcome = RunSync(mServer.Connect(), mLocal,
                                        "http://ann:secret@dav.example/doc.mwsql", {}, "Plans.mwd");
    ASSERT_TRUE(outcome.succeeded) << outcome.message;
    const auto path = Write("server-copy.mwsql", mServer.file);
    SQLiteContext server(path.c_str(), false);
    EXPECT_EQ(mLocal.LookupSyncInfo(server.GetContextID())->GetRemoteDescription().to_utf8(),
              "The copy on the server (dav.example/doc.mwsql)");
    EXPECT_EQ(server.LookupSyncInfo(mLocal.GetContextID())->GetRemoteDescription().to_utf8(),
              DesktopContext::GetDocumentDescription(String::UTF8("Plans.mwd")).to_utf8());
}

// The server's copy with a key index that lacks the renamed task's entry
// (its text still ours, so the quick check passes) brings the rename too:
// the received file's indexes are built again before it is read.
TEST_F(WebDAVSyncTest, ADamagedIndexInTheServersCopyHidesNoTask) {
    GiveServerAFile();
    const auto path = Write("damaged.mwsql", mServer.file);
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database,
                           "DROP INDEX wishIDs; CREATE UNIQUE INDEX wishIDs ON wishes (wishID, "
                           "contextID) WHERE name <> 'Office work 1'; PRAGMA writable_schema = ON; "
                           "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX wishIDs ON wishes "
                           "(wishID, contextID)' WHERE name = 'wishIDs';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    mServer.file = Read(path);
    std::filesystem::remove(path);

    const SyncOutcome outcome = Sync();
    ASSERT_TRUE(outcome.succeeded) << outcome.message;
    EXPECT_TRUE(mLocal.FindWishByName("Office work 1"));
    EXPECT_EQ(ServerDump(), TestSupport::DumpDataSet(mLocal));
}

// The server's copy with a damaged index of another name (a person's own,
// a key index in other letters) that lacks the renamed task, the place or
// the event made there: the merge brings each of them, and the file put
// back on the server is whole, holding our own indexes alone.
TEST_F(WebDAVSyncTest, ADamagedIndexOfAnotherNameInTheServersCopyHidesNoRecord) {
    for (const TestSupport::DamagedIndex& index : TestSupport::DamagedIndexesOfOtherNames()) {
        SCOPED_TRACE(index.mCase);
        GiveServerAFile();
        const std::string renamed = "Office work " + std::to_string(mRenames);
        const auto path = Write("damaged.mwsql", mServer.file);
        PlaceID place = 0;
        AppointmentID event = 0;
        {
            SQLiteContext remote(path.c_str(), false);
            place = remote.CreatePlace(String::UTF8("Garden " + std::to_string(mRenames)), 0)
                        ->GetPlaceID();
            event = remote.CreateAppointment(mWorkID, kNow, true, 0)->GetAppointmentID();
        }
        const std::map<std::string, std::string> hidden = {
            {"wishes", "name = '" + renamed + "'"},
            {"places", "placeID = " + std::to_string(static_cast<std::int64_t>(place))},
            {"appointments",
             "appointmentID = " + std::to_string(static_cast<std::int64_t>(event))}};
        TestSupport::DamageIndex(path, index, hidden.at(index.mTable));
        ASSERT_NE(TestSupport::IntegrityCheck(path), "ok");
        mServer.file = Read(path);
        std::filesystem::remove(path);

        const SyncOutcome outcome = Sync();
        EXPECT_TRUE(outcome.succeeded) << outcome.message;
        EXPECT_TRUE(mLocal.FindWishByName(renamed.c_str()));
        EXPECT_TRUE(mLocal.FindPlace(place));
        EXPECT_TRUE(mLocal.FindAppointment(event));
        EXPECT_EQ(ServerDump(), TestSupport::DumpDataSet(mLocal));
        const auto copy = Write("server-copy.mwsql", mServer.file);
        EXPECT_EQ(TestSupport::IntegrityCheck(copy), "ok");
        // What goes back is a file of ours: our indexes alone.
        EXPECT_EQ(TestSupport::HasIndex(copy, index.mIndex),
                  TestSupport::IsOurKeyIndex(index.mIndex));
        std::filesystem::remove(copy);
    }
}

TEST_F(WebDAVSyncTest, AGivenAggregatorTakesTheMerge) {
    GiveServerAFile();
    int broadcasts = 0;
    const SyncOutcome outcome = Sync([&broadcasts](Context& context) {
        return std::make_unique<NotingAggregator>(context, broadcasts);
    });
    ASSERT_TRUE(outcome.succeeded) << outcome.message;
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(mViews.mChangedWishes, 1);
}

// Once the lock is granted every ending releases it; each ending calls
// back once with the failing step and its status.
TEST_F(WebDAVSyncTest, EveryEndingCallsBackOnceAndReleasesAGrantedLock) {
    struct Case {
        const char* name;
        std::map<std::string, int> statuses;
        bool tokenless;
        std::vector<std::string> methods;
        Step step;
        int status;
        const char* message;
    };
    const std::vector<std::string> all = {"LOCK", "GET", "HEAD", "PUT", "UNLOCK"};
    const Case cases[] = {
        {"locked elsewhere",
         {{"LOCK", 423}},
         false,
         {"LOCK"},
         Step::kLock,
         423,
         "Unable to lock remote file: another program has locked it; try again later"},
        {"wrong password",
         {{"LOCK", 401}},
         false,
         {"LOCK"},
         Step::kLock,
         401,
         "Unable to lock remote file: the server refused the name or password"},
        // A refusal that a missing folder may explain asks for the folder
        // once, and the folder's answer decides; without one, the status.
        {"no such folder",
         {{"LOCK", 409}, {"PROPFIND", 404}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         409,
         "Unable to lock remote file: the folder http://dav.example/ does not exist on the "
         "server"},
        {"no such folder, refused as forbidden",
         {{"LOCK", 403}, {"PROPFIND", 404}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         403,
         "Unable to lock remote file: the folder http://dav.example/ does not exist on the "
         "server"},
        {"forbidden in a folder that exists",
         {{"LOCK", 403}, {"PROPFIND", 207}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         403,
         "Unable to lock remote file: the server does not allow this account to change it"},
        {"a conflict in a folder that exists",
         {{"LOCK", 409}, {"PROPFIND", 207}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         409,
         "Unable to lock remote file"},
        {"a conflict, the folder not told",
         {{"LOCK", 409}, {"PROPFIND", -1001}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         409,
         "Unable to lock remote file: the folder http://dav.example/ does not exist on the "
         "server"},
        // A server that does not know PROPFIND does not do WebDAV at all.
        {"no WebDAV",
         {{"LOCK", 405}, {"PROPFIND", 405}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         405,
         "Unable to lock remote file: the server does not offer WebDAV at this address"},
        {"no locking there",
         {{"LOCK", 405}, {"PROPFIND", 207}},
         false,
         {"LOCK", "PROPFIND"},
         Step::kLock,
         405,
         "Unable to lock remote file: the server does not support locking (WebDAV LOCK) at this "
         "location"},
        {"no connection",
         {{"LOCK", -1004}},
         false,
         {"LOCK"},
         Step::kLock,
         -1004,
         "Unable to lock remote file: the server could not be reached"},
        {"granted without a token",
         {},
         true,
         {"LOCK"},
         Step::kLock,
         200,
         "Unable to lock remote file"},
        {"download refused",
         {{"GET", 500}},
         false,
         {"LOCK", "GET", "UNLOCK"},
         Step::kGet,
         500,
         "Unable to GET remote file"},
        {"download timed out",
         {{"GET", -1001}},
         false,
         {"LOCK", "GET", "UNLOCK"},
         Step::kGet,
         -1001,
         "Unable to GET remote file"},
        {"file gone before HEAD",
         {{"HEAD", 404}},
         false,
         {"LOCK", "GET", "HEAD", "UNLOCK"},
         Step::kHead,
         404,
         "Unable to get HEAD of remote file"},
        {"upload refused",
         {{"PUT", 403}},
         false,
         all,
         Step::kPut,
         403,
         "Unable to PUT remote file"},
        {"upload and unlock refused",
         {{"PUT", 507}, {"UNLOCK", 500}},
         false,
         all,
         Step::kPut,
         507,
         "Unable to PUT remote file"},
        // The merged file is on the server: the lock ends with its time-out.
        {"unlock refused after the upload", {{"UNLOCK", 500}}, false, all, Step::kNone, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveServerAFile();
        mServer.methods.clear();
        mServer.statuses = c.statuses;
        mServer.tokenless = c.tokenless;
        const SyncOutcome outcome = Sync();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(mServer.methods, c.methods);
        EXPECT_EQ(outcome.succeeded, c.step == Step::kNone);
        EXPECT_EQ(outcome.step, c.step);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.message);
    }
}

// A release refused says the lock stays only where the server may hold it
// still: not where it answers that it holds no such lock (Apache's 400,
// RFC 4918's 409). An upload refused for its lock says why.
TEST_F(WebDAVSyncTest, ARefusedReleaseSaysALockStaysOnlyWhereItMay) {
    struct Case {
        const char* name;
        std::map<std::string, int> statuses;
        Step step;
        const char* message;
        bool lockLeft;
    };
    const char* const lockRefused = "Unable to PUT remote file: the server no longer accepts this "
                                    "sync's lock on it; the copy on the server was left as it was";
    const Case cases[] = {
        {"released", {}, Step::kNone, "", false},
        {"no such lock (Apache)", {{"UNLOCK", 400}}, Step::kNone, "", false},
        {"no such lock (RFC 4918)", {{"UNLOCK", 409}}, Step::kNone, "", false},
        {"release refused", {{"UNLOCK", 500}}, Step::kNone, "", true},
        {"release unanswered", {{"UNLOCK", -1001}}, Step::kNone, "", true},
        {"upload refused for the lock",
         {{"PUT", 412}, {"UNLOCK", 400}},
         Step::kPut,
         lockRefused,
         false},
        {"upload refused, locked by another", {{"PUT", 423}}, Step::kPut, lockRefused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveServerAFile();
        mServer.statuses = c.statuses;
        const SyncOutcome outcome = Sync();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.step, c.step);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.lockLeft, c.lockLeft);
    }
}

// A merge longer than a third of the lock's time renews the lock from its
// steps, or after it when the writing took that long. A renewal refused
// while the lock's time remains lets the merge go on; one that finds the
// lock gone, or a lock that ran out unrenewed, stops the merge, which is
// put back (or, after it was kept, says that the next sync sends it).
TEST_F(WebDAVSyncTest, ALongMergeRenewsTheLockAndStopsWhenItEnded) {
    struct Case {
        const char* name;
        std::vector<int> renewals;
        int slowSteps;
        bool slowAfterMerge;
        std::vector<std::string> methods;
        Step step;
        int status;
        const char* message;
        bool merged;
    };
    const Case cases[] = {
        {"renewed after one refusal",
         {500, 200},
         2,
         false,
         {"LOCK", "GET", "LOCK*", "HEAD", "PUT", "UNLOCK"},
         Step::kNone,
         0,
         "",
         true},
        {"the server holds the lock no longer",
         {412},
         1,
         false,
         {"LOCK", "GET", "LOCK*", "UNLOCK"},
         Step::kKeepLock,
         412,
         "Unable to keep the remote file locked: the server no longer holds this sync's lock on it "
         "(it ran out or was removed); nothing was changed here or on the server",
         false},
        {"unreachable until the lock ran out",
         {-1004, -1004},
         2,
         false,
         {"LOCK", "GET", "LOCK*", "UNLOCK"},
         Step::kKeepLock,
         -1004,
         "Unable to keep the remote file locked: the server could not be reached to renew the "
         "lock before it ran out; nothing was changed here or on the server",
         false},
        {"gone after the merge was kept",
         {412},
         0,
         true,
         {"LOCK", "GET", "LOCK*", "UNLOCK"},
         Step::kKeepLock,
         412,
         "Unable to keep the remote file locked: the server no longer holds this sync's lock on it "
         "(it ran out or was removed); this document has the merge, the copy on the server was "
         "left as it was, and the next sync sends it there",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveServerAFile();
        const std::string server = mServer.file;
        const std::string local = TestSupport::DumpDataSet(mLocal);
        mServer.methods.clear();
        mServer.lockTimeout = kShortLock;
        mServer.renewals = c.renewals;
        SyncOutcome outcome;
        auto* sync = new WebDAVSync(
            mServer.Connect(), mLocal, "http://dav.example/doc.mwsql",
            [&outcome](WebDAVSync& ended) { NoteOutcome(outcome, ended); },
            [&c](Context& context) -> std::unique_ptr<ContextAggregator> {
                if (c.slowAfterMerge) {
                    return std::make_unique<SlowAggregator>(context);
                }
                return std::make_unique<ContextAggregator>(context, std::vector<WishCursor*>{});
            });
        sync->SetLockTimeout(kShortLock);
        sync->SetProgressMonitor(std::make_unique<SlowSteps>(c.slowSteps));
        sync->Start();
        ASSERT_EQ(outcome.calls, 1);
        EXPECT_EQ(WithRenewalsJoined(mServer.methods), c.methods);
        EXPECT_EQ(outcome.step, c.step);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.renewals > 0, c.step == Step::kNone);
        EXPECT_EQ(TestSupport::DumpDataSet(mLocal) != local, c.merged);
        EXPECT_EQ(mServer.file != server, c.step == Step::kNone);
    }
}

// A downloaded file that is not a sound document, or a merge that fails
// half-way, leaves the local data set as it was, uploads nothing and
// releases the lock.
// A plain web server, over a real connection: the lock finds nothing (404)
// and the folder's question is a method it does not know (501). The
// message says so, not that a folder is missing.
TEST_F(WebDAVSyncTest, AServerWithoutWebDAVIsToldAsSuch) {
    PlainServer plain({{"PROPFIND", 501}});
    Vantrell::WebDAV::CocoaConnector connector("ann", "pass");
    const SyncOutcome outcome =
        RunSync(boost::ref(connector), mLocal, plain.URL("/files/plan.mwsql"));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.step, Step::kLock);
    EXPECT_EQ(outcome.status, 404);
    EXPECT_EQ(outcome.message,
              "Unable to lock remote file: the server does not offer WebDAV at this address");
    EXPECT_EQ(plain.Requests(), (std::vector<std::string>{"LOCK /files/plan.mwsql HTTP/1.1 404",
                                                          "PROPFIND /files/ HTTP/1.1 501"}));
}

// A copy on the server whose outline links go round is merged with its links
// rebuilt as the check rebuilds them: both sides end with every task, in an
// outline whose links hold.
TEST_F(WebDAVSyncTest, AServerCopyWhoseLinksGoRoundIsMergedWhole) {
    for (const TestSupport::LinkRing& ring : TestSupport::LinkRings()) {
        SCOPED_TRACE(ring.mName);
        mServer = ScriptedServer();
        TestSupport::WriteDocumentWithRing(PathOf("ring.mwsql"), ring);
        mServer.file = Read(PathOf("ring.mwsql"));
        mServer.hasFile = true;
        const SyncOutcome outcome = Sync();
        EXPECT_TRUE(outcome.succeeded) << outcome.message;
        EXPECT_EQ(TestSupport::LinkProblems(mLocal), "");
        for (const char* name : {"Home", "A", "B", "C", "D", "E", "F"}) {
            EXPECT_TRUE(mLocal.FindWishByName(name)) << name;
        }
        EXPECT_EQ(ServerDump(), TestSupport::DumpDataSet(mLocal));
    }
}

TEST_F(WebDAVSyncTest, AFailedMergeLeavesBothSidesAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
    };
    const Case cases[] = {
        {"garbage",
         [this] {
             mServer.file = std::string(4096, 'x');
             mServer.hasFile = true;
         },
         "the file is not a Merrow SQLite document: it holds no SQLite database"},
        {"a binary document",
         [this] {
             const auto path = PathOf("binary.mwd");
             mLocal.WriteMWDFile(path);
             mServer.file = Read(path);
             mServer.hasFile = true;
             std::filesystem::remove(path);
         },
         "the file is a Merrow document in the desktop format, not a Merrow SQLite document"},
        {"a document with a trigger",
         [this] {
             GiveServerAFile();
             const auto path = Write("trigger.mwsql", mServer.file);
             {
                 Vantrell::SQLite::Database database(path.c_str());
                 database.Execute("CREATE TRIGGER t AFTER UPDATE ON globals BEGIN "
                                  "DELETE FROM globals; END");
             }
             mServer.file = Read(path);
         },
         "it holds the trigger \u201Ct\u201D, which Merrow did not make"},
        {"a local monitor failing during the merge",
         [this] {
             GiveServerAFile();
             mFailing = std::make_unique<FailingRenameMonitor>();
             mLocal.GetWishDataChannel().AddMonitor(mFailing.get());
         },
         "the monitor failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mServer = ScriptedServer();
        c.prepare();
        const std::string local = TestSupport::DumpDataSet(mLocal);
        const std::string stamps = TestSupport::DumpStamps(mLocal);
        const std::string remote = mServer.file;
        mViews.Reset();

        const SyncOutcome outcome = Sync();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.step, Step::kMerge);
        EXPECT_EQ(outcome.message.rfind("Unable to merge remote file: ", 0), 0u) << outcome.message;
        EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << outcome.message;
        EXPECT_EQ(mServer.methods, (std::vector<std::string>{"LOCK", "GET", "UNLOCK"}));
        EXPECT_EQ(mServer.file, remote);
        EXPECT_EQ(TestSupport::DumpDataSet(mLocal), local);
        EXPECT_EQ(TestSupport::DumpStamps(mLocal), stamps);
        EXPECT_EQ(mViews.mChangedWishes + mViews.mOther + mViews.mSerialChanges, 0);
        EXPECT_EQ(mLocal.GetWishUIChannel().GetAggregator(), nullptr);
        mFailing.reset();
    }
}

// A document that a calendar sync holds is neither merged nor sent: the
// sync ends before its lock, with one call.
TEST_F(WebDAVSyncTest, ADocumentHeldByACalendarSyncFailsBeforeTheLock) {
    Vantrell::Merrow::MerrowDataDocument document(false);
    ScriptedServer server;
    SyncOutcome outcome;
    {
        const Vantrell::Merrow::MerrowDataDocument::SyncHold hold(document);
        outcome = RunSync(server.Connect(), document, "http://dav.example/doc.mwsql");
    }
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.step, Step::kBusy);
    EXPECT_TRUE(server.methods.empty());

    outcome = RunSync(server.Connect(), document, "http://dav.example/doc.mwsql");
    EXPECT_TRUE(outcome.succeeded) << outcome.message;
}
