// The library loaded in this process: a library that lacks calls, or that
// cannot be loaded.
#include "HotSyncFixture.h"

#include "Vantrell/HotSync/CFMLibrary.h"

#include <gtest/gtest.h>

using Vantrell::HotSync::CFMLibrary;

namespace {
class InProcess : public HotSyncUsers {};
} // namespace

TEST_F(InProcess, AMissingCallAnswersNoLibraryAndTheOthersWork) {
    // Set before the library object is built, and restored only after that object is gone.
    const ScopedEnvironment library("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_PARTIAL_LIBRARY);
    CFMLibrary partial;
    // Lacking one call does not make the whole library unavailable; the failure shows only in the
    // call concerned.
    ASSERT_TRUE(partial.IsAvailable());
    // Two different start values, so that a write to either, or a swap, would show.
    std::uint16_t first = 7;
    std::uint16_t second = 8;
    EXPECT_EQ(partial.GetLibVersion(first, second), -2804);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
    std::uint16_t count = 0;
    EXPECT_EQ(partial.GetUserCount(count), 0);
    EXPECT_EQ(count, 42);
    // Status 0 without a name leaves the caller's value.
    CFStringRef name = CFSTR("as it was");
    EXPECT_EQ(partial.CopyUserName(0, name), 0);
    EXPECT_EQ(TextOf(name), "as it was");
}

TEST_F(InProcess, ALibraryThatCannotBeLoadedAnswersNoLibraryAndTouchesNothing) {
    // The first path names no file; the second is meant to name a file that is no library, so both
    // opening and loading can fail.
    for (const char* file : {"/nonexistent/libHotSyncLib.so", "/etc/hostname"}) {
        SCOPED_TRACE(file);
        const ScopedEnvironment library("MERROW_HOTSYNC_LIBRARY", file);
        CFMLibrary missing;
        EXPECT_FALSE(missing.IsAvailable());
        std::uint16_t count = 7;
        EXPECT_EQ(missing.GetUserCount(count), -2804);
        EXPECT_EQ(count, 7);
        CFURLRef folder = nullptr;
        // The output stays null, so the caller has nothing to release after a failure.
        EXPECT_EQ(missing.CopyUserDirectory(1001, folder), -2804);
        EXPECT_EQ(folder, nullptr);
        EXPECT_EQ(missing.SetUserTempSyncPreferences(1001, 1, 1), -2804);
    }
}
