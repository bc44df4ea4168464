// HotSyncBridge fed raw bytes: what it answers, what it refuses, and that it
// always ends normally.
#include "HotSyncFixture.h"

#include "Vantrell/HotSync/CFMLibrary.h"
#include "Vantrell/Pipe.h"
#include "Vantrell/Process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its answers from a newly started bridge process, so no request state carries over
// from one input to the next.
class RawRequests : public HotSyncUsers {
protected:
    // Runs the bridge on the bytes as its whole input; its output.
    std::string Run(const std::string& input) {
        Vantrell::Pipe toBridge;
        Vantrell::Pipe fromBridge;
        Vantrell::Process bridge(MERROW_TEST_BRIDGE);
        bridge.AddEnvironment("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
        bridge.SetInput(toBridge);
        bridge.SetOutput(fromBridge);
        EXPECT_GT(bridge.Execute(), 0);
        // The parent drops the ends that belong to the bridge. If it kept the write end of
        // fromBridge, the read loop below would never see end of file.
        toBridge.CloseOutput();
        fromBridge.CloseInput();
        // Small inputs fit in the pipe: write all, then close.
        EXPECT_EQ(::write(toBridge.GetWriteEnd(), input.data(), input.size()),
                  static_cast<ssize_t>(input.size()));
        // Closing the write end is what tells the bridge its input is over; a request cut short
        // then ends instead of waiting for more bytes.
        toBridge.CloseInput();
        std::string output;
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(fromBridge.GetReadEnd(), buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
        // Waiting comes after the output is drained, so the bridge cannot block on a full pipe
        // while the parent waits for it.
        const int status = bridge.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return output;
    }
};

// Built byte by byte, so zero bytes stay in the string instead of ending it.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

} // namespace

TEST_F(RawRequests, AnswersServesSkipsAndStops) {
    const std::string count = Bytes({0, 0, 0, 0, 0, 3}); // GetUserCount's reply
    // Numbers are big-endian: the length 0, 1, 0, 1 is 65537, and the reply 0xFF, 0xFF, 0xFF, 0xCE
    // is -50 as a signed 32-bit value. Where a count follows skipped bytes, it shows they produced
    // no output.
    struct Case {
        const char* mName;
        std::string mInput;
        std::string mOutput;
    } cases[] = {
        {"available", Bytes({0}), Bytes({1})},
        {"closed input", "", ""},
        {"byte 20 is skipped", Bytes({20, 1}), count},
        {"every byte past 13 is skipped", Bytes({14, 255, 1}), count},
        {"quit ends at once", Bytes({2, 1}), ""},
        {"a cut index", Bytes({1, 4, 0}), count},
        {"a cut name", Bytes({9, 0, 0, 0, 5, 'B', 'o'}), ""},
        {"a name longer than allowed", Bytes({9, 0, 1, 0, 1}), ""},
        {"a length of 2^32-1", Bytes({9, 0xFF, 0xFF, 0xFF, 0xFF, 1}), ""},
        {"an out-of-range name is an error and an empty field", Bytes({5, 0, 9}),
         Bytes({0xFF, 0xFF, 0xFF, 0xCE, 0, 0, 0, 0})},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        EXPECT_EQ(Run(each.mInput), each.mOutput);
    }
}

TEST_F(RawRequests, ACutSetStoresNothing) {
    // User 1001, key 7, and one byte of the two of the value.
    EXPECT_EQ(Run(Bytes({11, 0, 0, 0x03, 0xE9, 0, 0, 0, 7, 0xFF})), "");
    Vantrell::HotSync::CFMLibrary library;
    // Starts at 77 so that the 0 expected below must have been written by the call.
    std::uint16_t value = 77;
    EXPECT_EQ(library.GetUserPermSyncPreferences(1001, 7, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("root/zoe/Sync Preferences")));
}
