// The WebDAV client against a real Apache httpd with mod_dav, started for
// each test: collections, locks, authentication and redirects.
#include "Support/ApacheServer.h"
#include "Support/ScratchFolder.h"
#include "network/CocoaConnector.h"
#include "network/WebDAV.h"
#include "planner/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/ref.hpp>

#include <algorithm>
#include <memory>

using namespace Vantrell::WebDAV;

namespace {

// What a callback saw.
struct Outcome {
    // Remains 0 until a reply arrives, which is what Run waits for; it also lets a missing reply
    // be told from one with an odd status.
    int calls = 0;
    int status = 0;
    std::string body;
};

// The callback writes through a reference, so the Outcome has to outlive the request. A second
// reply would overwrite the first and show only in calls.
StringResponse::Callback Into(Outcome& outcome) {
    return [&outcome](StringResponse& r) {
        ++outcome.calls;
        outcome.status = r.mStatus;
        outcome.body = r.mBody;
    };
}

} // namespace

// Each test gets its own server and its own mConnector. The connector remembers a challenge within
// a test, so the first request under /dav/ takes two rounds and the later ones take one; the
// expected log lines depend on that.
class WebDAVApacheTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        if (!ApacheServer::IsAvailable()) {
            // The skip returns from SetUp here, so mServer is still null when TearDown resets it.
            GTEST_SKIP() << "apache2 with mod_dav (and htpasswd) is not installed";
        }
        mServer = std::make_unique<ApacheServer>(mFolder);
        ASSERT_TRUE(mServer->Started()) << mServer->ErrorLog();
    }
    void TearDown() override {
        // The server was started on mFolder, so it goes before the base class winds up the folder.
        mServer.reset();
        ScratchFolder::TearDown();
    }

    // Passes a reference rather than a copy, so what mConnector learns from a challenge serves the
    // test's later requests.
    Connector Connect() { return boost::ref(mConnector); }

    // Runs a string operation to its end.
    Outcome Run(const std::function<void(StringResponse::Callback)>& operation) {
        Outcome outcome;
        operation(Into(outcome));
        // A failure here does not end the test: the Outcome is still returned, with status 0, and
        // the caller's own check of the status fails too.
        EXPECT_TRUE(PumpUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }

    // The name must be new on the server, because replacing a file is answered with 204 instead of
    // 201. As this goes through mConnector, it also gets the challenge over with for the requests
    // that follow.
    void PutText(const std::string& name, const std::string& text) {
        const auto file = Write("upload", text);
        EXPECT_EQ(Run([&](auto cb) {
                      PutFile(Connect(), "text/plain", file.string(), mServer->URL(name), cb);
                  }).status,
                  201);
    }

    // The access log's lines that name the path.
    std::vector<std::string> LogOf(const std::vector<std::string>& log, const std::string& path) {
        std::vector<std::string> lines;
        std::copy_if(log.begin(), log.end(), std::back_inserter(lines),
                     [&](const std::string& line) {
                         // The spaces on both sides make the whole path match: "/dav/" finds "GET
                         // /dav/ 401 - -" but not "GET /dav/a.txt 200 merrow -".
                         return line.find(" " + path + " ") != std::string::npos;
                     });
        return lines;
    }

    // The access log's lines that name the path, once there are at least
    // count of them: Apache logs a request after answering it.
    std::vector<std::string> LoggedOf(const std::string& path, std::size_t count) {
        // The count is a minimum. The log that satisfied it is filtered again and returned whole,
        // so surplus lines already in it make an exact comparison fail.
        return LogOf(mServer->AccessLogOnce([&](const std::vector<std::string>& log) {
            return LogOf(log, path).size() >= count;
        }),
                     path);
    }

    CocoaConnector mConnector{ApacheServer::kUser, ApacheServer::kPassword};
    std::unique_ptr<ApacheServer> mServer;
};

// The steps build on each other: a.txt is copied to b.txt, which is moved to c.txt, so the listing
// must show the folder, a.txt and c.txt but no b.txt.
TEST_F(WebDAVApacheTest, CollectionsAndTheirResources) {
    EXPECT_EQ(
        Run([&](auto cb) { MakeCollection(Connect(), mServer->URL("/dav/folder/"), cb); }).status,
        201);
    PutText("/dav/folder/a.txt", "alpha");
    EXPECT_EQ(Run([&](auto cb) {
                  Copy(Connect(), mServer->URL("/dav/folder/a.txt"),
                       mServer->URL("/dav/folder/b.txt"), false, cb);
              }).status,
              201);
    // Without overwriting, a copy onto an existing resource is refused.
    EXPECT_EQ(Run([&](auto cb) {
                  Copy(Connect(), mServer->URL("/dav/folder/a.txt"),
                       mServer->URL("/dav/folder/b.txt"), false, cb);
              }).status,
              412);
    // Overwriting is allowed, but c.txt does not exist yet, so the answer is 201 (created).
    EXPECT_EQ(Run([&](auto cb) {
                  Move(Connect(), mServer->URL("/dav/folder/b.txt"),
                       mServer->URL("/dav/folder/c.txt"), true, cb);
              }).status,
              201);

    std::vector<Resource> resources;
    int calls = 0;
    GetCollectionProperties(Connect(), mServer->URL("/dav/folder/"), [&](CollectionResponse& r) {
        ++calls;
        EXPECT_EQ(r.mStatus, 207);
        resources = r.mResources;
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    std::vector<std::string> hrefs;
    for (const Resource& resource : resources) {
        hrefs.push_back(resource.mHref);
        EXPECT_FALSE(resource.mLastModifiedDate.is_not_a_date_time()) << resource.mHref;
        EXPECT_EQ(resource.mIsCollection, resource.mHref == "/dav/folder/");
    }
    // The order in which the server lists members is not part of the test.
    std::sort(hrefs.begin(), hrefs.end());
    EXPECT_EQ(hrefs,
              (std::vector<std::string>{"/dav/folder/", "/dav/folder/a.txt", "/dav/folder/c.txt"}));

    Resource resource;
    // Without the reset, PumpUntil would return at once on the count left by the listing.
    calls = 0;
    GetResourceProperties(Connect(), mServer->URL("/dav/folder/c.txt"), [&](ResourceResponse& r) {
        ++calls;
        resource = r.mResource;
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(resource.mHref, "/dav/folder/c.txt");
    EXPECT_FALSE(resource.mIsCollection);
    EXPECT_FALSE(resource.mEntityTag.empty());

    EXPECT_EQ(Run([&](auto cb) { Delete(Connect(), mServer->URL("/dav/folder/"), cb); }).status,
              204);
    EXPECT_FALSE(std::filesystem::exists(mServer->DAVFolder() / "folder"));
    // The upload's length came from the file.
    const auto lines = LoggedOf("/dav/folder/a.txt", 2);
    // Searched for rather than compared as a list, because the COPY requests name a.txt as their
    // source too. The final 5 is the length of "alpha".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PUT /dav/folder/a.txt 201 merrow 5"),
              lines.end());
}

TEST_F(WebDAVApacheTest, LocksAreGrantedHeldAndReleased) {
    ActiveLock lock;
    int status = 0;
    int calls = 0;
    const std::string url = mServer->URL("/dav/doc.merrow");
    // The angle brackets in the owner check that it survives the trip through XML in both
    // directions.
    Lock(Connect(), url, "Second-600", "Merrow <test>", [&](LockResponse& r) {
        ++calls;
        status = r.mStatus;
        lock = r.mLock;
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    // The lock is taken on a name that has no file yet; either status counts as granted.
    EXPECT_TRUE(status == 200 || status == 201) << status;
    EXPECT_EQ(lock.mKind, ActiveLock::kExclusiveWriteLock);
    EXPECT_EQ(lock.mOwner, "Merrow <test>");
    // Stops the test here if the token is unusable, since the later PUT and UNLOCK depend on it.
    ASSERT_EQ(lock.mLockToken.rfind("opaquelocktoken:", 0), 0u) << lock.mLockToken;

    // Another client meets the lock.
    CocoaConnector other(ApacheServer::kUser, ApacheServer::kPassword);
    int foreignStatus = 0;
    calls = 0;
    Lock(boost::ref(other), url, "Second-600", "", [&](LockResponse& r) {
        ++calls;
        foreignStatus = r.mStatus;
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(foreignStatus, 423);
    const auto file = Write("upload", "locked contents");
    EXPECT_EQ(Run([&](auto cb) {
                  PutFile(boost::ref(other), "text/plain", file.string(), url, cb);
              }).status,
              423);

    // The holder writes with its token, then lets go.
    const int put = Run([&](auto cb) {
                        PutFile(Connect(), "text/plain", file.string(), url, lock.mLockToken, cb);
                    }).status;
    // Which of the two comes back depends on whether the server counts the locked name as an
    // existing resource.
    EXPECT_TRUE(put == 201 || put == 204) << put;
    EXPECT_EQ(Run([&](auto cb) { Unlock(Connect(), url, lock.mLockToken, cb); }).status, 204);
    EXPECT_EQ(Read(mServer->DAVFolder() / "doc.merrow"), "locked contents");
    EXPECT_EQ(Run([&](auto cb) { Get(boost::ref(other), url, cb); }).body, "locked contents");
}

TEST_F(WebDAVApacheTest, TheChallengeIsAnsweredAndOnlyTheSecondReplyIsKept) {
    PutText("/dav/a.txt", "alpha");
    // Connectors that have not met the challenge yet.
    CocoaConnector fresh(ApacheServer::kUser, ApacheServer::kPassword);
    const Outcome got =
        Run([&](auto cb) { Get(boost::ref(fresh), mServer->URL("/dav/a.txt"), cb); });
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "alpha");
    // Two rounds for each connector's first request. The refused PUT already declares its length
    // of 5, while its user field is "-" because no credential was sent.
    EXPECT_EQ(LoggedOf("/dav/a.txt", 4),
              (std::vector<std::string>{"PUT /dav/a.txt 401 - 5", "PUT /dav/a.txt 201 merrow 5",
                                        "GET /dav/a.txt 401 - -", "GET /dav/a.txt 200 merrow -"}));

    // A download into a file keeps the good reply only.
    const auto path = PathOf("download");
    int calls = 0;
    // By now the previous connector has answered a challenge; a new one makes sure that a 401
    // reply comes before the download.
    CocoaConnector another(ApacheServer::kUser, ApacheServer::kPassword);
    GetFile(boost::ref(another), mServer->URL("/dav/a.txt"), path.string(), [&](FileResponse& r) {
        ++calls;
        EXPECT_EQ(r.mStatus, 200);
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(Read(path), "alpha");
}

// The password is sent once: refused, the request ends there, rather than
// counting against the account on a server that locks it after a few
// failures.
TEST_F(WebDAVApacheTest, AWrongPasswordIsSentOnce) {
    CocoaConnector wrong(ApacheServer::kUser, "wrong");
    const Outcome got = Run([&](auto cb) { Get(boost::ref(wrong), mServer->URL("/dav/"), cb); });
    EXPECT_EQ(got.status, 401);
    const auto lines = LoggedOf("/dav/", 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "GET /dav/ 401 - -");
    // The user name is logged even though the password was refused, which shows that this second
    // request did carry the credential.
    EXPECT_NE(lines[1].find(" 401 merrow "), std::string::npos) << lines[1];
}

TEST_F(WebDAVApacheTest, RedirectsKeepTheCredentialOnTheirOwnHostOnly) {
    PutText("/dav/a.txt", "alpha");
    const Outcome same = Run([&](auto cb) { Get(Connect(), mServer->URL("/moved/a.txt"), cb); });
    EXPECT_EQ(same.status, 200);
    EXPECT_EQ(same.body, "alpha");
    // The user field is "-" although PutText has already met the challenge under /dav/: the
    // credential is not offered to /moved/, and the redirect is followed without it.
    EXPECT_EQ(LoggedOf("/moved/a.txt", 1), std::vector<std::string>{"GET /moved/a.txt 302 - -"});

    // Copied on disk rather than uploaded, so the other host's log stays empty until the
    // redirected request reaches it.
    std::filesystem::copy_file(mServer->DAVFolder() / "a.txt",
                               mServer->DAVFolder().parent_path() / "other" / "a.txt");
    const Outcome away = Run([&](auto cb) { Get(Connect(), mServer->URL("/away/a.txt"), cb); });
    EXPECT_EQ(away.status, 401);
    EXPECT_EQ(mServer->OtherAccessLogOnce([](const auto& log) { return !log.empty(); }),
              std::vector<std::string>{"GET /dav/a.txt 401 - -"});
}

// Once the folder's server has challenged, later requests there carry the
// credential at once (one round each, no 401 first); a request that a
// redirect takes to another host carries none there.
TEST_F(WebDAVApacheTest, AChallengedFolderGetsTheCredentialAtOnceAndOnlyThere) {
    PutText("/dav/a.txt", "alpha");
    EXPECT_EQ(Run([&](auto cb) { Get(Connect(), mServer->URL("/dav/a.txt"), cb); }).body, "alpha");
    EXPECT_EQ(Run([&](auto cb) { Head(Connect(), mServer->URL("/dav/a.txt"), cb); }).status, 200);
    // Four lines for three requests: only the PUT needed a second round.
    EXPECT_EQ(
        LoggedOf("/dav/a.txt", 4),
        (std::vector<std::string>{"PUT /dav/a.txt 401 - 5", "PUT /dav/a.txt 201 merrow 5",
                                  "GET /dav/a.txt 200 merrow -", "HEAD /dav/a.txt 200 merrow -"}));

    std::filesystem::copy_file(mServer->DAVFolder() / "a.txt",
                               mServer->DAVFolder().parent_path() / "other" / "a.txt");
    // Unlike /away/, this address lies inside the challenged folder, so the credential is already
    // in use when the redirect comes and has to be dropped on the change of host.
    const Outcome away = Run([&](auto cb) { Get(Connect(), mServer->URL("/dav/away/a.txt"), cb); });
    EXPECT_EQ(away.status, 401);
    EXPECT_EQ(mServer->OtherAccessLogOnce([](const auto& log) { return !log.empty(); }),
              std::vector<std::string>{"GET /dav/a.txt 401 - -"});
}
