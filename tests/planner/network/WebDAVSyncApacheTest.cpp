// The WebDAV sync against a real Apache httpd with mod_dav: the first sync
// creates the document, data sets converge through it, and a foreign lock,
// a refused upload or a file that is not a sound document end the sync
// with the lock released and nothing lost. A merge that outlasts the lock's
// time-out renews the lock; a lock that ended all the same is said so, and
// nothing is written.
#include "Engine/FixedClock.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/EndRequest.h"
#include "Support/ApacheServer.h"
#include "network/CocoaConnector.h"
#include "network/WebDAVRequest.h"
#include "network/WebDAVResponse.h"
#include "planner/network/WebDAVSyncSupport.h"
#include "planner/storage/SQLiteDocumentFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <boost/ref.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <memory>
#include <sstream>

using MacFramework::String;
using Vantrell::Merrow::WebDAVSync;
using Vantrell::WebDAV::CocoaConnector;
using Vantrell::WebDAV::Connector;

namespace {

constexpr Time kNow{221000000};

using Clock = std::chrono::steady_clock;

// A merge that takes its time: its first step runs `first`, and each step
// runs `each` until `stop()` holds.
class SlowMerge : public ProgressMonitor {
public:
    SlowMerge(std::function<void()> first, std::function<void()> each, std::function<bool()> stop)
        : mFirst(std::move(first))
        , mEach(std::move(each))
        , mStop(std::move(stop)) {}

    void Step() override {
        if (mFirst) {
            std::exchange(mFirst, {})();
        }
        if (mEach && !mStop()) {
            mEach();
        }
    }

private:
    std::function<void()> mFirst;
    std::function<void()> mEach;
    std::function<bool()> mStop;
};

} // namespace

class WebDAVSyncApacheTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        if (!ApacheServer::IsAvailable()) {
            GTEST_SKIP() << "apache2 with mod_dav (and htpasswd) is not installed";
        }
        mServer = std::make_unique<ApacheServer>(mFolder);
        ASSERT_TRUE(mServer->Started()) << mServer->ErrorLog();
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", mFolder.c_str());
        const TestSupport::OutlineFixture outline(mLocal, "Home1 Paint2 Work1");
    }
    void TearDown() override {
        mTemporary.reset();
        mServer.reset();
        SQLiteDocumentFixture::TearDown();
    }

    Connector Connect() { return boost::ref(mConnector); }

    SyncOutcome Sync(Context& context, const std::string& path = "/dav/plan.mwsql") {
        return RunSync(Connect(), context, mServer->URL(path));
    }

    // Syncs the path through a connector that passes every request on but
    // the first of the method, which it holds until the sync has made it;
    // then sends it and destroys the connector with no turn of the loop
    // between, so that its reply cannot come first. The sync's outcome once
    // it ended, and whether it left its lock on the server.
    void SyncWhileTheConnectorGoes(const std::string& path, const std::string& method,
                                   SyncOutcome& outcome, bool& lockLeft) {
        auto* connector = new CocoaConnector(ApacheServer::kUser, ApacheServer::kPassword);
        std::optional<Vantrell::WebDAV::Request> held;
        boost::shared_ptr<Vantrell::WebDAV::Response> heldResponse;
        const Connector holding = [&](Vantrell::WebDAV::Request& request,
                                      boost::shared_ptr<Vantrell::WebDAV::Response> response) {
            if (request.mMethod == method && !held) {
                held = request;
                heldResponse = std::move(response);
                return;
            }
            (*connector)(request, std::move(response));
        };
        auto* sync = new WebDAVSync(holding, mLocal, mServer->URL(path), [&](WebDAVSync& ended) {
            ++outcome.calls;
            outcome.succeeded = ended.Succeeded();
            outcome.step = ended.GetFailedStep();
            lockLeft = ended.LeftLockOnServer();
        });
        sync->Start();
        ASSERT_TRUE(PumpUntil([&] { return held.has_value() || outcome.calls > 0; }));
        ASSERT_EQ(outcome.calls, 0);
        (*connector)(*held, std::move(heldResponse));
        delete connector;
        ASSERT_TRUE(PumpUntil([&] { return outcome.calls > 0; })) << "the sync never ended";
        PumpFor(0.05);
    }

    // The requests on the path that carried the credential (the challenges
    // before them left out), as "METHOD status", from the given line of the
    // log on, once there are at least count of them: Apache logs a request
    // after answering it, so the last lines may still be on their way when
    // the client has its answers.
    std::vector<std::string> Requests(const std::string& path, std::size_t from,
                                      std::size_t count) {
        return RequestsIn(mServer->AccessLogOnce([&](const std::vector<std::string>& log) {
            return RequestsIn(log, path, from).size() >= count;
        }),
                          path, from);
    }

    // Where the next step's lines begin: the log's length once it holds
    // count requests on the path from the given line on.
    std::size_t LogEnd(const std::string& path, std::size_t from, std::size_t count) {
        return mServer
            ->AccessLogOnce([&](const std::vector<std::string>& log) {
                return RequestsIn(log, path, from).size() >= count;
            })
            .size();
    }

    // The requests on the path from the given line on, once one of them is
    // an UNLOCK.
    std::vector<std::string> UntilUnlock(const std::string& path, std::size_t from) {
        const auto unlocked = [&](const std::vector<std::string>& log) {
            const std::vector<std::string> requests = RequestsIn(log, path, from);
            return std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
                return request.rfind("UNLOCK ", 0) == 0;
            });
        };
        return RequestsIn(mServer->AccessLogOnce(unlocked), path, from);
    }

    // Every request on the path, the challenged ones too, once the sync's
    // last one (its UNLOCK) is in the log.
    std::vector<std::string> AllRequests(const std::string& path, std::size_t from) {
        return RequestsIn(mServer->AccessLogOnce([&](const std::vector<std::string>& log) {
            const auto requests = RequestsIn(log, path, from, true);
            return !requests.empty() && requests.back().rfind("UNLOCK ", 0) == 0;
        }),
                          path, from, true);
    }

    static std::vector<std::string> RequestsIn(const std::vector<std::string>& log,
                                               const std::string& path, std::size_t from,
                                               bool withChallenges = false) {
        std::vector<std::string> requests;
        for (std::size_t i = from; i < log.size(); ++i) {
            std::istringstream line(log[i]);
            std::string method, linePath, status, user;
            line >> method >> linePath >> status >> user;
            if (linePath == path && (withChallenges || user != "-")) {
                requests.push_back(method + " " + status);
            }
        }
        return requests;
    }

    // Syncs the path asking for a lock of the time-out, the merge's progress
    // made by the function from the sync; runs the loop until the sync
    // ended (for at most five minutes).
    SyncOutcome SyncWithProgress(
        const std::string& path, const std::string& timeout,
        const std::function<std::unique_ptr<ProgressMonitor>(const WebDAVSync&)>& progress) {
        SyncOutcome outcome;
        auto* sync = new WebDAVSync(Connect(), mLocal, mServer->URL(path),
                                    [&outcome](WebDAVSync& ended) { NoteOutcome(outcome, ended); });
        sync->SetLockTimeout(timeout);
        sync->SetWaiter(mConnector.GetWaiter());
        sync->SetProgressMonitor(progress(*sync));
        sync->Start();
        const auto deadline = Clock::now() + std::chrono::minutes(5);
        while (outcome.calls == 0 && Clock::now() < deadline) {
            RunCurrentEventLoop(0.01);
        }
        EXPECT_EQ(outcome.calls, 1) << "the sync never ended";
        return outcome;
    }

    // Whether the server lists a lock on the path (PROPFIND of its
    // lockdiscovery).
    bool LockListed(const std::string& path) {
        const std::string command =
            "curl -s -u merrow:secret -X PROPFIND -H 'Depth: 0' -H 'Content-Type: text/xml' "
            "--data '<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
            "<D:lockdiscovery/></D:prop></D:propfind>' '" +
            mServer->URL(path) + "' > '" + PathOf("lockdiscovery").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Read(PathOf("lockdiscovery")).find("locktoken") != std::string::npos;
    }

    std::filesystem::path RemoteFile() const { return mServer->DAVFolder() / "plan.mwsql"; }

    std::string RemoteDump() { return DumpOfDocument(RemoteFile(), PathOf("remote-copy.mwsql")); }

    FixedClock mClock{kNow};
    CocoaConnector mConnector{ApacheServer::kUser, ApacheServer::kPassword};
    std::unique_ptr<ApacheServer> mServer;
    std::unique_ptr<ScopedEnvironment> mTemporary;
    DesktopContext mLocal{false};
};

TEST_F(WebDAVSyncApacheTest, TheFirstSyncCreatesTheFileAndDataSetsConvergeThroughIt) {
    const SyncOutcome first = Sync(mLocal);
    EXPECT_EQ(first.calls, 1);
    ASSERT_TRUE(first.succeeded) << first.message;
    // Under a lock on a name without a file, Apache answers GET and HEAD
    // with 404; the upload creates the file.
    EXPECT_EQ(
        Requests("/dav/plan.mwsql", 0, 5),
        (std::vector<std::string>{"LOCK 200", "GET 404", "HEAD 404", "PUT 201", "UNLOCK 204"}));
    // Only the first request meets the challenge: the later ones carry the
    // credential at once.
    EXPECT_EQ(AllRequests("/dav/plan.mwsql", 0),
              (std::vector<std::string>{"LOCK 401", "LOCK 200", "GET 404", "HEAD 404", "PUT 201",
                                        "UNLOCK 204"}));
    EXPECT_EQ(One(RemoteFile(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(One(RemoteFile(), "SELECT group_concat(name, ' ') FROM "
                                "(SELECT DISTINCT name FROM wishes ORDER BY name)"),
              "Home Paint Work");

    DesktopContext other(false);
    const TestSupport::OutlineFixture outline(other, "Garden1 Weed2");
    const std::size_t before = LogEnd("/dav/plan.mwsql", 0, 5);
    const SyncOutcome second = Sync(other);
    ASSERT_TRUE(second.succeeded) << second.message;
    EXPECT_EQ(
        Requests("/dav/plan.mwsql", before, 5),
        (std::vector<std::string>{"LOCK 200", "GET 200", "HEAD 200", "PUT 204", "UNLOCK 204"}));
    ASSERT_TRUE(Sync(mLocal).succeeded);

    EXPECT_TRUE(mLocal.FindWishByName("Weed"));
    EXPECT_EQ(TestSupport::DumpDataSet(mLocal), TestSupport::DumpDataSet(other));
    EXPECT_EQ(RemoteDump(), TestSupport::DumpDataSet(mLocal));
    // The temporary files went.
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
        EXPECT_NE(entry.path().filename().string().rfind("mw-sync-", 0), 0u) << entry.path();
    }
}

TEST_F(WebDAVSyncApacheTest, AForeignLockEndsTheSyncAtTheLock) {
    const std::string lock =
        "curl -s -o /dev/null -w '%{http_code}' -u merrow:secret -X LOCK "
        "-H 'Timeout: Second-600' -H 'Content-Type: text/xml' --data '<?xml version=\"1.0\"?>"
        "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
        "<D:locktype><D:write/></D:locktype><D:owner>someone else</D:owner></D:lockinfo>' '" +
        mServer->URL("/dav/plan.mwsql") + "' > '" + PathOf("curl-status").string() + "'";
    ASSERT_EQ(std::system(lock.c_str()), 0);
    ASSERT_EQ(Read(PathOf("curl-status")), "200");

    // The foreign lock's own line must be in before the sync's begin.
    const std::size_t before = LogEnd("/dav/plan.mwsql", 0, 1);
    const std::string local = TestSupport::DumpDataSet(mLocal);
    const SyncOutcome outcome = Sync(mLocal);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.step, WebDAVSync::Step::kLock);
    EXPECT_EQ(outcome.status, 423);
    EXPECT_EQ(outcome.message,
              "Unable to lock remote file: another program has locked it; try again later");
    EXPECT_EQ(Requests("/dav/plan.mwsql", before, 1), std::vector<std::string>{"LOCK 423"});
    EXPECT_EQ(TestSupport::DumpDataSet(mLocal), local);
}

// The two mistakes a person makes setting a sync up, told apart: a wrong
// password (sent once, refused) and a folder that is not on the server.
// Nothing is sent after the refused lock.
TEST_F(WebDAVSyncApacheTest, AWrongPasswordAndAMissingFolderAreToldApart) {
    CocoaConnector wrong(ApacheServer::kUser, "wrong");
    const SyncOutcome refused = RunSync(boost::ref(wrong), mLocal, mServer->URL("/dav/plan.mwsql"));
    EXPECT_EQ(refused.step, WebDAVSync::Step::kLock);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.message,
              "Unable to lock remote file: the server refused the name or password");
    // The challenge, then the one request with the password.
    EXPECT_EQ(RequestsIn(mServer->AccessLogOnce([](const std::vector<std::string>& log) {
                  return RequestsIn(log, "/dav/plan.mwsql", 0, true).size() >= 2;
              }),
                         "/dav/plan.mwsql", 0, true),
              (std::vector<std::string>{"LOCK 401", "LOCK 401"}));

    const SyncOutcome missing = Sync(mLocal, "/dav/nowhere/plan.mwsql");
    EXPECT_EQ(missing.step, WebDAVSync::Step::kLock);
    EXPECT_EQ(missing.message, "Unable to lock remote file: the folder " +
                                   mServer->URL("/dav/nowhere/") + " does not exist on the server");
    // Apache answers 409; the folder, asked once, is not there.
    EXPECT_EQ(Requests("/dav/nowhere/plan.mwsql", 0, 1), std::vector<std::string>{"LOCK 409"});
    EXPECT_EQ(Requests("/dav/nowhere/", 0, 1), std::vector<std::string>{"PROPFIND 404"});
}

// A refusal names the folder the file is in: never the name and password
// an address may carry, and never a slash of the query taken for a folder.
// The folder asked about is that same one.
TEST_F(WebDAVSyncApacheTest, ARefusalNamesTheTrueFolderWithoutThePassword) {
    const std::string plain = mServer->URL("/dav/nowhere/plan.mwsql?x=1/");
    const std::string scheme = "http://";
    ASSERT_EQ(plain.rfind(scheme, 0), 0u);
    const std::string withPassword = scheme + ApacheServer::kUser + ":" + ApacheServer::kPassword +
                                     "@" + plain.substr(scheme.size());
    for (const std::string& url : {plain, withPassword}) {
        SCOPED_TRACE(url);
        const std::size_t from = mServer->AccessLog().size();
        const SyncOutcome missing = RunSync(Connect(), mLocal, url);
        EXPECT_EQ(missing.step, WebDAVSync::Step::kLock);
        EXPECT_EQ(missing.message, "Unable to lock remote file: the folder " +
                                       mServer->URL("/dav/nowhere/") +
                                       " does not exist on the server");
        EXPECT_EQ(missing.message.find(ApacheServer::kPassword), std::string::npos);
        EXPECT_EQ(Requests("/dav/nowhere/", from, 1), std::vector<std::string>{"PROPFIND 404"});
    }
}

// A server that refuses a lock with 403 (as some do into a folder that is
// not there) gets its folder asked about once: a missing folder is named,
// and only where the folder exists does the refusal speak of the account.
TEST_F(WebDAVSyncApacheTest, ALockRefusedAsForbiddenIsToldByItsFolder) {
    const std::string missing = "Unable to lock remote file: the folder " +
                                mServer->URL("/dav/unlockable/") + " does not exist on the server";
    const std::string forbidden =
        "Unable to lock remote file: the server does not allow this account to change it";
    std::size_t from = 0;
    for (const bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists);
        if (folderExists) {
            std::filesystem::create_directory(mServer->DAVFolder() / "unlockable");
        }
        const std::string local = TestSupport::DumpDataSet(mLocal);
        const SyncOutcome outcome = Sync(mLocal, "/dav/unlockable/plan.mwsql");
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.step, WebDAVSync::Step::kLock);
        EXPECT_EQ(outcome.status, 403);
        EXPECT_EQ(outcome.message, folderExists ? forbidden : missing);
        const std::vector<std::string> log =
            mServer->AccessLogOnce([&](const std::vector<std::string>& lines) {
                return !RequestsIn(lines, "/dav/unlockable/plan.mwsql", from, true).empty() &&
                       !RequestsIn(lines, "/dav/unlockable/", from, true).empty();
            });
        // Refused outright: no challenge, no credential.
        EXPECT_EQ(RequestsIn(log, "/dav/unlockable/plan.mwsql", from, true),
                  std::vector<std::string>{"LOCK 403"});
        EXPECT_EQ(RequestsIn(log, "/dav/unlockable/", from, true),
                  std::vector<std::string>{folderExists ? "PROPFIND 207" : "PROPFIND 404"});
        EXPECT_EQ(TestSupport::DumpDataSet(mLocal), local);
        from = log.size();
    }
}

// The server keeps the old file, the local data set has merged: the next
// sync still delivers the local changes, because each side's memory of
// the last meeting bounds what counts as new.
TEST_F(WebDAVSyncApacheTest, ARefusedUploadReleasesTheLockAndTheNextSyncDelivers) {
    ASSERT_TRUE(Sync(mLocal).succeeded);
    mLocal.FindWishByName("Work")->SetName(String::UTF8("Office work"));

    const auto folder = mServer->DAVFolder();
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const std::size_t before = LogEnd("/dav/plan.mwsql", 0, 5);
    const SyncOutcome refused = Sync(mLocal);
    EXPECT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.step, WebDAVSync::Step::kPut);
    EXPECT_GE(refused.status, 400);
    EXPECT_EQ(refused.message, "Unable to PUT remote file");
    const std::vector<std::string> requests = Requests("/dav/plan.mwsql", before, 5);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[3].rfind("PUT ", 0), 0u);
    EXPECT_EQ(requests[4], "UNLOCK 204");
    EXPECT_EQ(One(RemoteFile(), "SELECT count(*) FROM wishes WHERE name = 'Office work'"), "0");

    std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    const SyncOutcome next = Sync(mLocal);
    ASSERT_TRUE(next.succeeded) << next.message;
    EXPECT_EQ(One(RemoteFile(), "SELECT count(*) FROM wishes WHERE name = 'Office work'"), "1");
    EXPECT_EQ(RemoteDump(), TestSupport::DumpDataSet(mLocal));
}

TEST_F(WebDAVSyncApacheTest, ARemoteFileThatIsNoSoundDocumentIsLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"garbage",
         [this] { std::ofstream(RemoteFile(), std::ios::binary) << std::string(8192, '\x5a'); }},
        {"a trigger",
         [this] {
             DesktopContext other(false);
             const TestSupport::OutlineFixture outline(other, "Garden1");
             std::filesystem::remove(RemoteFile());
             {
                 SQLiteContext document(RemoteFile().c_str(), false);
                 document.CopyFrom(other);
             }
             EXPECT_EQ(Sql(RemoteFile(),
                           "CREATE TRIGGER spoil AFTER UPDATE ON wishes "
                           "BEGIN DELETE FROM wishes; END;",
                           "-list"),
                       "");
         }},
    };
    // The requests on the file that earlier cases made.
    std::size_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        std::filesystem::permissions(RemoteFile(), std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
        const std::string remote = Read(RemoteFile());
        const std::string local = TestSupport::DumpDataSet(mLocal);
        const std::size_t before = LogEnd("/dav/plan.mwsql", 0, made);

        const SyncOutcome outcome = Sync(mLocal);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.step, WebDAVSync::Step::kMerge);
        EXPECT_EQ(Requests("/dav/plan.mwsql", before, 3),
                  (std::vector<std::string>{"LOCK 200", "GET 200", "UNLOCK 204"}));
        made += 3;
        EXPECT_EQ(Read(RemoteFile()), remote);
        EXPECT_EQ(TestSupport::DumpDataSet(mLocal), local);
    }
}

// Every request of the chain, the uploaded file too, answers a Digest
// challenge.
TEST_F(WebDAVSyncApacheTest, TheSyncWorksBehindDigestAuthentication) {
    const SyncOutcome outcome = Sync(mLocal, "/digest/plan.mwsql");
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.succeeded) << outcome.message << "\n" << mServer->ErrorLog();
    EXPECT_EQ(
        Requests("/digest/plan.mwsql", 0, 5),
        (std::vector<std::string>{"LOCK 200", "GET 404", "HEAD 404", "PUT 201", "UNLOCK 204"}));
    EXPECT_EQ(RemoteDump(), TestSupport::DumpDataSet(mLocal));
}

// A connector destroyed while a sync runs ends the sync: the request under
// way is cancelled, the lock is released all the same, the completion runs
// once, and the next sync finds the file unlocked. The connector goes while
// a request of the chain is under way: the request is held from the
// connector until the test has made it and destroyed the connector, with no
// turn of the loop between, so its reply cannot come first. Each case syncs
// a file of its own, whose requests the server's log tells apart.
TEST_F(WebDAVSyncApacheTest, AConnectorDestroyedDuringASyncReleasesTheLockAndEndsOnce) {
    struct Case {
        const char* name;
        const char* method; // the request under way when the connector goes
        WebDAVSync::Step failed;
    };
    for (const Case& c : {Case{"download", "GET", WebDAVSync::Step::kGet},
                          Case{"upload", "PUT", WebDAVSync::Step::kPut}}) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/dav/") + c.name + ".mwsql";
        ASSERT_TRUE(Sync(mLocal, path).succeeded);
        const std::size_t before = LogEnd(path, 0, 5);

        SyncOutcome outcome;
        bool lockLeft = true;
        ASSERT_NO_FATAL_FAILURE(SyncWhileTheConnectorGoes(path, c.method, outcome, lockLeft));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.step, c.failed);
        EXPECT_FALSE(lockLeft);
        // The server saw the lock and its release (the cancelled request may
        // or may not have reached it).
        const std::vector<std::string> seen = UntilUnlock(path, before);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "LOCK 200");
        EXPECT_NE(std::find(seen.begin(), seen.end(), "UNLOCK 204"), seen.end());

        // No lock is left to wait out.
        const SyncOutcome next = Sync(mLocal, path);
        EXPECT_TRUE(next.succeeded) << next.message;
    }
}

// A release cancelled by the connector's end after a sync that got its file
// across: the sync succeeded, and its outcome says the lock stays on the
// server until its time-out.
TEST_F(WebDAVSyncApacheTest, AReleaseCutShortSaysTheLockStays) {
    ASSERT_TRUE(Sync(mLocal).succeeded);
    SyncOutcome outcome;
    bool lockLeft = false;
    ASSERT_NO_FATAL_FAILURE(
        SyncWhileTheConnectorGoes("/dav/plan.mwsql", "UNLOCK", outcome, lockLeft));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_TRUE(lockLeft);
}

// A merge that outlasts the lock's time-out more than twice keeps the lock:
// the sync renews it from the merge's steps (each step waits until a
// renewal is due again), the merged copy goes up under it and the lock is
// released. Behind Basic and Digest authentication alike: each renewal's
// challenge is answered while the merge waits for it.
TEST_F(WebDAVSyncApacheTest, AMergeThatOutlastsTheLockKeepsItAndUploads) {
    static constexpr auto kTimeOut = std::chrono::seconds(6);
    for (const std::string folder : {"/dav", "/digest"}) {
        SCOPED_TRACE(folder);
        const std::string path = folder + "/plan.mwsql";
        const std::size_t from = mServer->AccessLog().size();
        ASSERT_TRUE(Sync(mLocal, path).succeeded);
        const std::string added = "Added" + folder.substr(1);
        {
            const TestSupport::OutlineFixture more(
                mLocal, added + "1 A2 B2 C2 D2 E2 F2 G2 H2 I2 J2 K2 L2 M2 N2 O2 P2 Q2 R2 S2 T2");
        }
        const std::size_t before = LogEnd(path, from, 5);

        Clock::time_point began;
        const SyncOutcome outcome = SyncWithProgress(
            path, "Second-6", [&](const WebDAVSync& sync) -> std::unique_ptr<ProgressMonitor> {
                auto seen = std::make_shared<std::pair<int, Clock::time_point>>();
                return std::make_unique<SlowMerge>(
                    [&began, seen] { began = seen->second = Clock::now(); },
                    [&sync, seen] {
                        // Waits until a third of the time-out has passed
                        // since the last renewal seen, or since the last
                        // wait when none came: unrenewed, the lock runs out
                        // within three steps.
                        const auto third = kTimeOut / 3 + std::chrono::milliseconds(100);
                        if (sync.GetLockRenewals() != seen->first ||
                            Clock::now() >= seen->second + third) {
                            *seen = {sync.GetLockRenewals(), Clock::now()};
                        }
                        std::this_thread::sleep_until(seen->second + third);
                    },
                    [&sync, &began] {
                        return sync.GetLockRenewals() >= 3 &&
                               Clock::now() - began > 2 * kTimeOut + std::chrono::seconds(1);
                    });
            });
        ASSERT_TRUE(outcome.succeeded) << outcome.message << "\n" << mServer->ErrorLog();
        EXPECT_GE(outcome.renewals, 3);
        EXPECT_FALSE(outcome.lockLeft);
        const std::vector<std::string> requests = UntilUnlock(path, before);
        ASSERT_GE(requests.size(), 8u);
        EXPECT_EQ(requests[0], "LOCK 200");
        EXPECT_EQ(requests[1], "GET 200");
        for (std::size_t i = 2; i + 3 < requests.size(); ++i) {
            EXPECT_EQ(requests[i], "LOCK 200") << "a renewal";
        }
        EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
                  (std::vector<std::string>{"HEAD 200", "PUT 204", "UNLOCK 204"}));
        EXPECT_EQ(One(mServer->DAVFolder() / "plan.mwsql",
                      "SELECT count(*) FROM wishes WHERE name = '" + added + "'"),
                  "1");
        EXPECT_FALSE(LockListed(path));
    }
}

// An end of the program asked for while a long merge runs is answered at
// the merge's next step, while the merge is still registered to be put
// back, not once the merge is done. The test's end returns: the sync goes
// on and delivers.
TEST_F(WebDAVSyncApacheTest, AnEndAskedDuringTheMergeIsAnsweredAtItsNextStep) {
    ASSERT_TRUE(Sync(mLocal).succeeded);
    { const TestSupport::OutlineFixture more(mLocal, "Asked1 Ending2"); }
    static bool asked = false;
    static std::vector<bool> answered; // whether a merge was under way, per answer
    asked = false;
    answered.clear();
    VantPlatform::SetEndRequestHandling([] { return asked; },
                                        [] {
                                            answered.push_back(VantPlatform::IsWorkUnfinished());
                                            asked = false;
                                        });
    const SyncOutcome outcome =
        SyncWithProgress("/dav/plan.mwsql", "Second-120", [](const WebDAVSync&) {
            return std::make_unique<SlowMerge>([] { asked = true; }, nullptr, nullptr);
        });
    VantPlatform::SetEndRequestHandling(nullptr, nullptr);
    ASSERT_TRUE(outcome.succeeded) << outcome.message;
    EXPECT_EQ(answered, std::vector<bool>{true});
    EXPECT_EQ(One(RemoteFile(), "SELECT count(*) FROM wishes WHERE name = 'Ending'"), "1");
}

// A lock that ran out where no renewal could reach it (one step of the
// merge lasting past its time-out) ends the sync in true words at the next
// step: the merge is put back and nothing goes to the server. The release
// the server refuses (it holds no such lock) does not claim a lock stays.
TEST_F(WebDAVSyncApacheTest, ALockThatRanOutUnrenewedStopsTheMergeInWords) {
    ASSERT_TRUE(Sync(mLocal).succeeded);
    { const TestSupport::OutlineFixture more(mLocal, "Late1 Later2"); }
    const std::string local = TestSupport::DumpDataSet(mLocal);
    const std::string remote = Read(RemoteFile());
    const std::size_t before = LogEnd("/dav/plan.mwsql", 0, 5);

    const SyncOutcome outcome =
        SyncWithProgress("/dav/plan.mwsql", "Second-3", [this](const WebDAVSync&) {
            return std::make_unique<SlowMerge>(
                [this] {
                    // Waits (for at most a minute) until the server has let
                    // the lock go.
                    const auto deadline = Clock::now() + std::chrono::minutes(1);
                    while (LockListed("/dav/plan.mwsql") && Clock::now() < deadline) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    }
                },
                nullptr, nullptr);
        });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.step, WebDAVSync::Step::kKeepLock);
    EXPECT_EQ(outcome.status, 412);
    EXPECT_EQ(outcome.message,
              "Unable to keep the remote file locked: the server no longer holds this sync's "
              "lock on it (it ran out or was removed); nothing was changed here or on the server");
    EXPECT_FALSE(outcome.lockLeft);
    // The test's own questions (PROPFIND) left out.
    std::vector<std::string> requests = UntilUnlock("/dav/plan.mwsql", before);
    std::erase(requests, "PROPFIND 207");
    EXPECT_EQ(requests,
              (std::vector<std::string>{"LOCK 200", "GET 200", "LOCK 412", "UNLOCK 400"}));
    EXPECT_EQ(TestSupport::DumpDataSet(mLocal), local);
    EXPECT_EQ(Read(RemoteFile()), remote);

    // The next sync, quick, delivers.
    const SyncOutcome next = Sync(mLocal);
    ASSERT_TRUE(next.succeeded) << next.message;
    EXPECT_EQ(One(RemoteFile(), "SELECT count(*) FROM wishes WHERE name = 'Later'"), "1");
}

// A lock that another client removed before the sync's release: the
// UNLOCK is refused (400: no such lock), the sync that got its file across
// succeeded, and it does not claim that a lock stays on the server.
TEST_F(WebDAVSyncApacheTest, AReleaseOfALockAlreadyGoneClaimsNoLockStays) {
    ASSERT_TRUE(Sync(mLocal).succeeded);
    const std::size_t before = LogEnd("/dav/plan.mwsql", 0, 5);
    std::optional<Vantrell::WebDAV::Request> held;
    boost::shared_ptr<Vantrell::WebDAV::Response> heldResponse;
    const Connector holding = [&](Vantrell::WebDAV::Request& request,
                                  boost::shared_ptr<Vantrell::WebDAV::Response> response) {
        if (request.mMethod == "UNLOCK" && !held) {
            held = request;
            heldResponse = std::move(response);
            return;
        }
        mConnector(request, std::move(response));
    };
    SyncOutcome outcome;
    auto* sync = new WebDAVSync(holding, mLocal, mServer->URL("/dav/plan.mwsql"),
                                [&outcome](WebDAVSync& ended) { NoteOutcome(outcome, ended); });
    sync->Start();
    ASSERT_TRUE(PumpUntil([&] { return held.has_value(); }));
    const std::string unlock = "curl -s -o /dev/null -w '%{http_code}' -u merrow:secret -X UNLOCK "
                               "-H 'Lock-Token: " +
                               held->mLockToken + "' '" + mServer->URL("/dav/plan.mwsql") +
                               "' > '" + PathOf("curl-status").string() + "'";
    ASSERT_EQ(std::system(unlock.c_str()), 0);
    ASSERT_EQ(Read(PathOf("curl-status")), "204");
    mConnector(*held, std::move(heldResponse));
    ASSERT_TRUE(PumpUntil([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(outcome.succeeded) << outcome.message;
    EXPECT_FALSE(outcome.lockLeft);
    // The other client's release, then the sync's.
    EXPECT_EQ(Requests("/dav/plan.mwsql", before, 6),
              (std::vector<std::string>{"LOCK 200", "GET 200", "HEAD 200", "PUT 204", "UNLOCK 204",
                                        "UNLOCK 400"}));
}
