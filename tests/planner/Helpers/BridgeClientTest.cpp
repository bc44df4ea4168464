// The client against bridges that misbehave: fakes replaying scripted bytes,
// a bridge killed between calls, one that never answers; and the end of a
// bridge when its proxy goes.
#include "HotSyncFixture.h"

#include "Vantrell/HotSync/ProxyLibrary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using Vantrell::HotSync::ProxyLibrary;

namespace {

class BrokenBridges : public HotSyncUsers {
protected:
    // After a failed exchange, every later call fails too and the bridge is
    // gone and waited for.
    static void ExpectBrokenForGood(ProxyLibrary& proxy, int processID) {
        std::uint16_t count = 77;
        EXPECT_EQ(proxy.GetUserCount(count), -2804);
        EXPECT_EQ(count, 77);
        EXPECT_EQ(proxy.SetUserPermSyncPreferences(1001, 1, 1), -2804);
        EXPECT_FALSE(proxy.IsAvailable());
        EXPECT_TRUE(IsReaped(processID));
    }
};

} // namespace

TEST_F(BrokenBridges, AReplyThatCannotBeReadBreaksTheBridgeForGood) {
    struct Case {
        const char* mName;
        const char* mReplies; // printf text; then the fake ends
    } cases[] = {
        {"a huge length", "\\000\\000\\000\\000\\377\\377\\377\\377"},
        {"a length beyond the limit", "\\000\\000\\000\\000\\000\\001\\000\\001"},
        {"a cut field", "\\000\\000\\000\\000\\000\\000\\000\\011Bo"},
        {"a cut status", "\\000\\000"},
        {"no reply at all", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        const auto fake = Script("fake", std::string("printf '") + each.mReplies + "'");
        ProxyLibrary proxy(fake.c_str(), std::chrono::seconds(30));
        CFStringRef name = nullptr;
        EXPECT_EQ(proxy.CopyUserName(0, name), -2804);
        EXPECT_EQ(name, nullptr);
        ExpectBrokenForGood(proxy, proxy.GetBridgeProcessID());
    }
}

TEST_F(BrokenBridges, ABridgeKilledBetweenCalls) {
    ProxyLibrary proxy(MERROW_TEST_BRIDGE);
    std::uint16_t count = 0;
    ASSERT_EQ(proxy.GetUserCount(count), 0);
    const int processID = proxy.GetBridgeProcessID();
    ASSERT_EQ(::kill(processID, SIGKILL), 0);
    // Whether the request meets a closed pipe or the reply meets its end,
    // the call fails; nothing ends this process.
    EXPECT_EQ(proxy.SetUserTempSyncPreferences(1001, 1, 2), -2804);
    ExpectBrokenForGood(proxy, processID);
}

TEST_F(BrokenBridges, ABridgeThatNeverAnswersIsEndedAfterTheDeadline) {
    const auto silent = Script("silent", "exec /bin/sleep 600");
    ProxyLibrary proxy(silent.c_str(), std::chrono::milliseconds(100));
    std::uint32_t id = 77;
    EXPECT_EQ(proxy.GetUserID(0, id), -2804);
    EXPECT_EQ(id, 77u);
    ExpectBrokenForGood(proxy, proxy.GetBridgeProcessID());
}

TEST_F(BrokenBridges, AProgramThatDoesNotStartIsUnavailable) {
    ProxyLibrary proxy(PathOf("nothing here").c_str());
    EXPECT_FALSE(proxy.IsAvailable());
    std::uint16_t count = 77;
    EXPECT_EQ(proxy.GetUserCount(count), -2804);
    EXPECT_EQ(proxy.Shutdown(), -1);
}

TEST_F(BrokenBridges, EndingTheProxyEndsTheBridge) {
    int processID = 0;
    {
        ProxyLibrary proxy(MERROW_TEST_BRIDGE);
        ASSERT_TRUE(proxy.IsAvailable());
        processID = proxy.GetBridgeProcessID();
        const int status = proxy.Shutdown();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(IsReaped(processID));
        std::uint16_t count = 77;
        EXPECT_EQ(proxy.GetUserCount(count), -2804);
    }
    {
        // The destructor alone does the same.
        ProxyLibrary proxy(MERROW_TEST_BRIDGE);
        ASSERT_TRUE(proxy.IsAvailable());
        processID = proxy.GetBridgeProcessID();
    }
    EXPECT_TRUE(IsReaped(processID));
}

TEST_F(BrokenBridges, ABridgeThatIgnoresQuitIsKilled) {
    // Reads every request, answers none, and never ends by itself.
    const auto stubborn = Script("stubborn", "trap '' TERM\nexec /bin/sleep 600");
    ProxyLibrary proxy(stubborn.c_str());
    const int status = proxy.Shutdown();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(IsReaped(proxy.GetBridgeProcessID()));
}
