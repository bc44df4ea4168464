// The conduit's requests to the handheld application at a HotSync's start,
// answered by the stand-in handheld as its device file scripts them:
// protocol versions, failed calls, an incomplete Date Book synchronization
// of N steps or of none that ends, and the text encoding.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmRemoteCalls.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Tests attach a handheld, script it with Device, then call Run, which turns the outcome of
// GetPalmCallbackOutput into a short string, so success, a stop and an error can all be compared
// in one table.
class RemoteCalls : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        // Never yield, so that the counted calls are the requests and the
        // log lines alone.
        VantConduit::ConduitInterface::SetClock([] { return 0.0; });
    }
    // The buffer size is a static setting that outlives the test, so it goes back to kSize here;
    // otherwise the 36 left by one test would carry into the next.
    void TearDown() override {
        PalmRemoteCalls::SetInitialCallbackBufferSize(SyncCallbackOutput::kSize);
        HandheldTest::TearDown();
    }

    // Opening the stream truncates the file, so each call replaces the whole script. The temporary
    // stream closes at the end of the statement, so the lines are written out before the next
    // request.
    void Device(const std::string& lines) { std::ofstream(mHandheld / "device") << lines; }

    // A database of the application with the application info block given.
    static void MakeDatabase(const char* name, std::uint32_t type, const std::string& appInfo) {
        PalmDBHandle database(name, 'Dara', type, 0);
        if (appInfo.empty()) {
            return;
        }
        // The block points into appInfo, which outlives the call. Both lengths are the full string
        // size, zero bytes included: 17 for the block used below.
        CDbGenInfo info{};
        info.m_pBytes = reinterpret_cast<UInt8*>(const_cast<char*>(appInfo.data()));
        info.m_BytesRead = static_cast<UInt32>(appInfo.size());
        info.m_TotalBytes = info.m_BytesRead;
        // A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_EQ(Vantrell::HotSync::GetBestSyncManager().SyncWriteDBAppInfoBlock(
                      database.GetHandle(), info),
                  0);
    }

    // "ok", "stop 0x…" or "error 0x…", and the output.
    std::string Run(SyncCallbackOutput& output) {
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        char text[32];
        try {
            MerrowConduit::GetPalmCallbackOutput(conduit, output);
            return "ok";
        } catch (const MerrowConduit::StopSyncing& stop) {
            // The code is printed in hexadecimal without padding, so 0 gives "stop 0x0" and 0x4001
            // gives "stop 0x4001"; the table must spell its results the same way.
            std::snprintf(text, sizeof text, "stop 0x%X", static_cast<unsigned>(stop.GetCode()));
        } catch (const SyncErrorCodeException& error) {
            std::snprintf(text, sizeof text, "error 0x%X",
                          static_cast<unsigned>(error.GetErrorCode()));
        }
        return text;
    }
};

} // namespace

TEST_F(RemoteCalls, TheAnswersAtAHotSyncsStartGoOnOrStopAsTheyShould) {
    struct Case {
        const char* mName;
        const char* mDevice;
        const char* mResult;
        const char* mLogged; // "" when nothing
        UInt32 mCalls;       // 0: not counted
    };
    // The counts are one initial request plus one per resume step: five steps make 6. The endless
    // case adds one more for its log line after kMaximumResumeSteps steps.
    const Case cases[] = {
        {"version 4", "", "ok", "", 1},
        {"version 3", "AppVersion=3\n", "stop 0x4001",
         "22\tYou are not running the latest version of Merrow on the Palm. Please visit "
         "https://www.vantrell.com/ and download the latest version.\n",
         0},
        {"version 5", "AppVersion=5\n", "stop 0x4001",
         "22\tYou are not running the latest version of the Merrow conduit. Please visit "
         "https://www.vantrell.com/ and download the latest version.\n",
         0},
        {"buffer too small", "InitialCallbackResult=0x4012\n", "error 0x4012",
         "22\tReceived 'Buffer too small' warning.\n", 0},
        {"no such call", "InitialCallbackResult=0x4019\n", "stop 0x0",
         "22\tThe Merrow conduit cannot communicate with Merrow on your Palm handheld.", 0},
        {"another failure", "InitialCallbackResult=0x400C\n", "error 0x400C", "", 0},
        {"one resume step", "ResumeSteps=1\n", "ok", "", 2},
        {"five resume steps", "ResumeSteps=5\n", "ok", "", 6},
        {"a synchronization that never ends", "ResumeSteps=never\n", "stop 0x4001",
         "22\tMerrow on your Palm handheld did not finish its Date Book synchronization after "
         "1000 steps.",
         1 + MerrowConduit::kMaximumResumeSteps + 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        AttachHandheld(each.mName);
        Device(each.mDevice);
        // The count is compared exactly below, so nothing else that calls the handheld belongs
        // between here and Run.
        HandheldHooks::Get().mFailNthCall(0);
        SyncCallbackOutput output;
        EXPECT_EQ(Run(output), each.mResult);
        if (*each.mLogged != '\0') {
            // Searching backwards from position 0 can match only there, so this tests for a
            // prefix; mLogged may leave out the end of the line.
            EXPECT_EQ(HotSyncLog().rfind(each.mLogged, 0), 0u) << HotSyncLog();
        } else {
            EXPECT_EQ(HotSyncLog(), "");
        }
        if (each.mCalls != 0) {
            EXPECT_EQ(HandheldHooks::Get().mCountedCalls(), each.mCalls);
        }
        if (std::string(each.mResult) == "ok") {
            // The caller keeps the state the application first answered.
            EXPECT_EQ(output.mVersion, 4);
            // Two truth values must differ: the state is complete exactly when the script has no
            // ResumeSteps. With ResumeSteps=5 it must still be incomplete, although the steps have
            // run.
            EXPECT_NE(output.mDateBookState.mState == DateBookSyncState::kComplete,
                      std::string(each.mDevice).find("ResumeSteps") != std::string::npos);
        }
    }
}

TEST_F(RemoteCalls, TheStateComesFromTheHandheldsDatabasesWhateverBufferTheHostOffers) {
    // The sync database's block: versions 2 and 1, a stamp, the ContextID
    // and the in-progress flag.
    const std::string block = std::string("\0\2\0\1\0\0\0\7", 8) +
                              std::string("\1\2\3\4\5\6\7\x08", 8) + std::string(1, '\1');
    for (const std::uint32_t buffer : {28u, 36u}) {
        SCOPED_TRACE(buffer);
        // Each buffer size gets its own handheld, so the first Run finds no databases left by the
        // round before.
        AttachHandheld("user " + std::to_string(buffer));
        PalmRemoteCalls::SetInitialCallbackBufferSize(buffer);
        SyncCallbackOutput output;
        ASSERT_EQ(Run(output), "ok");
        EXPECT_EQ(output.mContextID, 0u);
        EXPECT_FALSE(output.mDatabasesPresent);
        EXPECT_FALSE(output.mSyncInterrupted);

        MakeDatabase("Merrow Sync 3", 'Snc3', block);
        MakeDatabase("Merrow Outline 3", 'Wsh3', "");
        Device("NeedsUpgrade=1\n");
        ASSERT_EQ(Run(output), "ok");
        // The ContextID is bytes 8 to 15 of the block, read most significant first: 1, 2, up to 8
        // give 0x0102030405060708.
        EXPECT_EQ(output.mContextID, 0x0102030405060708u);
        EXPECT_TRUE(output.mDatabasesPresent);
        EXPECT_TRUE(output.mSyncInterrupted);
        EXPECT_TRUE(output.mNeedsUpgrade);
    }
    // A block of version 1 has no flag, whatever byte follows it.
    AttachHandheld("version 1");
    std::string old = block;
    // The first version is two bytes, high byte first, so this turns 0, 2 into 0, 1. The length
    // stays 17 and the last byte stays 1, so only the version can make the flag read as false.
    old[1] = '\1';
    MakeDatabase("Merrow Sync 3", 'Snc3', old);
    SyncCallbackOutput output;
    ASSERT_EQ(Run(output), "ok");
    EXPECT_FALSE(output.mSyncInterrupted);
}

TEST_F(RemoteCalls, TheTextEncodingIsTheHandheldsWhenItNamesOne) {
    EXPECT_EQ(PalmRemoteCalls::AskTextEncoding(), std::nullopt);
    Device("Encoding=1\n");
    EXPECT_EQ(PalmRemoteCalls::AskTextEncoding(), std::optional<std::uint8_t>(1));
    // The device file still says Encoding=1, so the empty answer that follows comes from detaching
    // the handheld.
    HandheldHooks::Get().mAttach(nullptr);
    EXPECT_EQ(PalmRemoteCalls::AskTextEncoding(), std::nullopt);
}
