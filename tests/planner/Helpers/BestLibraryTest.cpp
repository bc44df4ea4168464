// Choosing the process's HotSync user library: in process when it loads,
// else through HotSyncBridge when that answers, else the unavailable one.
#include "HotSyncFixture.h"

#include "Vantrell/HotSync/BestLibrary.h"
#include "Vantrell/HotSync/CFMLibrary.h"
#include "Vantrell/HotSync/ProxyLibrary.h"

#include <gtest/gtest.h>

using namespace Vantrell::HotSync;

namespace {
class Choice : public HotSyncUsers {};
} // namespace

TEST_F(Choice, PrefersTheLibraryInProcessThenTheBridge) {
    // A bridge that reports being started and then answers nothing.
    const auto marking = Script("marking", "echo started > \"$MERROW_HOTSYNC_ROOT/started\"");
    const std::string missing = PathOf("missing.so").string();
    struct Case {
        const char* mName;
        const char* mLibrary; // MERROW_HOTSYNC_LIBRARY; null: the built one
        std::filesystem::path mBridge;
        bool mProxy;
        bool mAvailable;
        bool mBridgeStarted;
    } cases[] = {
        {"loadable in process", nullptr, marking, false, true, false},
        {"not loadable, no bridge", missing.c_str(), "", false, false, false},
        {"not loadable, no program at the path", missing.c_str(), PathOf("none"), false, false,
         false},
        {"not loadable, a bridge that answers nothing", missing.c_str(), marking, false, false,
         true},
        {"not loadable, the bridge", missing.c_str(), MERROW_TEST_BRIDGE, true, true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        std::filesystem::remove(PathOf("root/started"));
        const ScopedEnvironment library("MERROW_HOTSYNC_LIBRARY", each.mLibrary);
        std::unique_ptr<LibraryProtocol> chosen =
            ChooseLibrary(std::make_unique<CFMLibrary>(), each.mBridge);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(dynamic_cast<ProxyLibrary*>(chosen.get()) != nullptr, each.mProxy);
        EXPECT_EQ(chosen->IsAvailable(), each.mAvailable);
        std::uint16_t count = 77;
        EXPECT_EQ(chosen->GetUserCount(count), each.mAvailable ? 0 : -2804);
        EXPECT_EQ(count, each.mAvailable ? 3 : 77);
        EXPECT_EQ(std::filesystem::exists(PathOf("root/started")), each.mBridgeStarted);
    }
}

TEST_F(Choice, TheProcessHasOneLibraryTheBridgeWhenItCannotLoadIt) {
    // The library is missing for this process only: the bridge, which does
    // not inherit the variable, loads the one installed with it.
    const ScopedEnvironment library("MERROW_HOTSYNC_LIBRARY", PathOf("missing.so").c_str());
    LibraryProtocol& best = GetBestLibrary();
    EXPECT_EQ(&GetBestLibrary(), &best);
    EXPECT_NE(dynamic_cast<ProxyLibrary*>(&best), nullptr);
    std::uint16_t count = 0;
    EXPECT_EQ(best.GetUserCount(count), 0);
    EXPECT_EQ(count, 3);
}
