// The connector over the URL-loading stand-in, on loopback: time-outs,
// cancelling by a new request, bodies from files, refused control
// characters, and its waiter, which hears the connector's own replies and
// nothing else.
#include "network/CocoaConnector.h"
#include "Support/ScratchFolder.h"
#include "network/WebDAV.h"
#include "network/WebDAVRequest.h"
#include "planner/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/ref.hpp>

#include <cstdlib>
#include <string>

#include <sys/wait.h>

using namespace Vantrell::WebDAV;

class CocoaConnectorTest : public ScratchFolder {
protected:
    CocoaConnector mConnector{"user", "password"};
    Connector Connect() { return boost::ref(mConnector); }
};

TEST_F(CocoaConnectorTest, SilenceEndsInATimeOutAndANewRequestCancelsTheOld) {
    Listener silent;
    mConnector.mTimeoutInterval = 1;
    int calls = 0;
    int status = 0;
    Get(Connect(), silent.URL(), [&](StringResponse& r) {
        ++calls;
        status = r.mStatus;
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(status, -1001);
    PumpFor(0.2);
    EXPECT_EQ(calls, 1);

    // A request started while one waits cancels it: only the new one calls
    // back.
    mConnector.mTimeoutInterval = 30;
    int cancelledCalls = 0;
    Get(Connect(), silent.URL(), [&](StringResponse&) { ++cancelledCalls; });
    PumpFor(0.1);
    EchoServer echo;
    int echoCalls = 0;
    std::string body;
    Get(Connect(), echo.URL("/second"), [&](StringResponse& r) {
        ++echoCalls;
        status = r.mStatus;
        body = r.mBody;
    });
    ASSERT_TRUE(PumpUntil([&] { return echoCalls > 0; }));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.rfind("GET /second HTTP/1.1\r\n", 0), 0u);
    PumpFor(0.2);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(echoCalls, 1);
}

TEST_F(CocoaConnectorTest, ABodyFileIsSentWithItsLengthAndWinsOverAStringBody) {
    const std::string contents(200000, 'f');
    const auto file = Write("body", contents);
    EchoServer echo;
    Request request;
    request.mMethod = "PUT";
    request.mURL = echo.URL("/put");
    request.mContentType = "application/x-sqlite3";
    request.mBody = "string body";
    request.mBodyFile = file.string();
    int status = 0;
    std::string body;
    std::string contentType;
    bool done = false;
    mConnector(request, boost::make_shared<StringResponse>([&](StringResponse& r) {
                   done = true;
                   status = r.mStatus;
                   body = r.mBody;
                   contentType = r.mContentType;
               }));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(contentType, "text/plain");
    EXPECT_NE(body.find("Content-Length: 200000\r\n"), std::string::npos);
    EXPECT_NE(body.find("Content-Type: application/x-sqlite3\r\n"), std::string::npos);
    EXPECT_EQ(body.substr(body.find("\r\n\r\n") + 4), contents);
}

TEST_F(CocoaConnectorTest, StringBodiesAreSentAsGiven) {
    EchoServer echo;
    int status = 0;
    std::string body;
    bool done = false;
    Put(Connect(), "", "raw=bytes", echo.URL("/p"), [&](StringResponse& r) {
        done = true;
        status = r.mStatus;
        body = r.mBody;
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.find("Content-Type"), std::string::npos);
    EXPECT_NE(body.find("Content-Length: 9\r\n\r\nraw=bytes"), std::string::npos);
}

TEST_F(CocoaConnectorTest, FailuresAndRefusalsGiveTheSystemCodes) {
    Listener closed; // its port, once closed, refuses connections
    const std::string refusedURL = closed.URL();
    ::close(closed.FD());
    struct Case {
        const char* name;
        std::string url;
        std::string depth;
        int status;
    };
    const Case cases[] = {
        {"connection refused", refusedURL, "", -1004},
        {"control character in the URL", "http://127.0.0.1:1/a\r\nX: 1", "", -1000},
        {"control character in a header", "http://127.0.0.1:1/a", "0\r\nX-Evil: 1", -1000},
        {"not http", "ftp://127.0.0.1/a", "", -1002},
        {"no URL", "", "", -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.mMethod = "PROPFIND";
        request.mURL = c.url;
        request.mDepth = c.depth;
        int calls = 0;
        int status = 0;
        mConnector(request, boost::make_shared<StringResponse>([&](StringResponse& r) {
                       ++calls;
                       status = r.mStatus;
                   }));
        ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
        EXPECT_EQ(status, c.status);
        PumpFor(0.05);
        EXPECT_EQ(calls, 1);
    }
}

// The URL loader's thread posts what loads report to the event loop until
// the loader is joined at exit: a program that ends while its loads still
// report ends cleanly, the loop's state outliving the loader. Built with
// the thread sanitizer (tools/check-threads), the program ends with the
// sanitizer's status when the loop's state goes first.
// The waiter runs the connector's own reply only: another connector's reply
// and a due timer wait for the event loop. With nothing under way it
// returns at once, whatever time it was given.
TEST_F(CocoaConnectorTest, TheWaiterHearsOnlyItsOwnConnector) {
    EchoServer mine;
    EchoServer other;
    CocoaConnector otherConnector("user", "password");
    std::string myBody;
    bool otherDone = false;
    Get(Connect(), mine.URL("/mine"), [&](StringResponse& r) { myBody = r.mBody; });
    Get(boost::ref(otherConnector), other.URL("/other"),
        [&](StringResponse&) { otherDone = true; });
    int fired = 0;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0, 0,
        [](EventLoopTimerRef, void* count) { ++*static_cast<int*>(count); }, &fired, &timer);

    const Waiter waiter = mConnector.GetWaiter();
    EXPECT_TRUE(waiter([&] { return !myBody.empty(); }, 20));
    EXPECT_EQ(myBody.rfind("GET /mine HTTP/1.1\r\n", 0), 0u);
    EXPECT_FALSE(otherDone);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(waiter([] { return false; }, 600)) << "nothing of its own is under way";

    ASSERT_TRUE(PumpUntil([&] { return otherDone; }));
    EXPECT_EQ(fired, 1);
    RemoveEventLoopTimer(timer);
}

TEST(URLLoaderExit, AProgramEndsWhileItsLoadsReport) {
    // A port just given back: each load is refused at once.
    std::string url;
    {
        const Listener closed;
        url = closed.URL();
    }
    for (int run = 0; run < 3; ++run) {
        const int status = std::system(
            (std::string("'") + MERROW_URL_LOADER_EXIT_PROGRAM + "' '" + url + "'").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
