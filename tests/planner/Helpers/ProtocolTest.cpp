// Every operation through HotSyncBridge (a real child over pipes, serving
// libHotSyncLib.so) gives what the library loaded in this process gives.
#include "HotSyncFixture.h"

#include "Vantrell/HotSync/CFMLibrary.h"
#include "Vantrell/HotSync/ProxyLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

using Vantrell::HotSync::CFMLibrary;
using Vantrell::HotSync::LibraryProtocol;
using Vantrell::HotSync::ProxyLibrary;

namespace {

// Gives these tests their suite name; each one starts with the fixture's three users, 1001, 2002
// and 3003.
class Protocol : public HotSyncUsers {};

// This and the next constant must match the first user's name and the second user's folder in the
// fixture's Users file.
constexpr const char* kZoe = "Zo\u00eb \u00c5ngstr\u00f6m \U0001D11E";
constexpr const char* kGreek = "\u039a\u03b1\u03c4\u03ac\u03bb\u03bf\u03b3\u03bf\u03c2";

// Joins status and output value into one text, so a single comparison also shows what a failing
// call did to its output, as in "-50 77".
std::string Result(std::int32_t status, const std::string& value) {
    return std::to_string(status) + " " + value;
}

// Takes over the caller's reference: the text is copied out before the name is released. A null
// name reads "-", which is how rows expect a failed copy to look.
std::string NameResult(std::int32_t status, CFStringRef name) {
    std::string text = Result(status, TextOf(name));
    if (name != nullptr) {
        CFRelease(name);
    }
    return text;
}

// Releases the folder in the same way, after its path has been copied into the text.
std::string FolderResult(std::int32_t status, CFURLRef folder) {
    std::string text = Result(status, PathOfURL(folder));
    if (folder != nullptr) {
        CFRelease(folder);
    }
    return text;
}

// One operation with the text it must give. mRun takes the interface, so the same function runs
// against both libraries.
struct Row {
    const char* mName;
    std::function<std::string(LibraryProtocol&)> mRun;
    std::string mExpected; // "ROOT" stands for the users folder
};

// In order: the sets come before the gets that read them.
std::vector<Row> Rows() {
    using L = LibraryProtocol;
    // Outputs start at a value that no row expects from a successful call. A 77 in the result
    // therefore means the call left its output alone.
    constexpr std::uint32_t kUntouched = 77;
    return {
        {"IsAvailable", [](L& l) { return std::to_string(l.IsAvailable()); }, "1"},
        {"GetUserCount",
         [](L& l) {
             std::uint16_t count = kUntouched;
             const std::int32_t status = l.GetUserCount(count);
             return Result(status, std::to_string(count));
         },
         "0 3"},
        {"GetLibVersion",
         [](L& l) {
             std::uint16_t first = kUntouched;
             std::uint16_t second = kUntouched;
             const std::int32_t status = l.GetLibVersion(first, second);
             return Result(status, std::to_string(first) + "." + std::to_string(second));
         },
         "0 3.0"},
        {"GetUserID",
         [](L& l) {
             std::uint32_t id = kUntouched;
             const std::int32_t status = l.GetUserID(1, id);
             return Result(status, std::to_string(id));
         },
         "0 2002"},
        {"GetUserID beyond the last",
         [](L& l) {
             // Indexes start at 0, so with three users 3 is the first one out of range.
             std::uint32_t id = kUntouched;
             const std::int32_t status = l.GetUserID(3, id);
             return Result(status, std::to_string(id));
         },
         "-50 77"},
        {"CopyUserName",
         [](L& l) {
             CFStringRef name = nullptr;
             const std::int32_t status = l.CopyUserName(0, name);
             return NameResult(status, name);
         },
         std::string("0 ") + kZoe},
        {"CopyUserName beyond the last",
         [](L& l) {
             CFStringRef name = nullptr;
             const std::int32_t status = l.CopyUserName(99, name);
             return NameResult(status, name);
         },
         "-50 -"},
        {"CopyUserNameByID",
         [](L& l) {
             CFStringRef name = nullptr;
             const std::int32_t status = l.CopyUserNameByID(3003, name);
             return NameResult(status, name);
         },
         "0 \u674e\u96f7"},
        {"CopyUserNameByID unknown",
         [](L& l) {
             CFStringRef name = nullptr;
             const std::int32_t status = l.CopyUserNameByID(5, name);
             return NameResult(status, name);
         },
         "-43 -"},
        {"CopyFilesToInstallFolder",
         [](L& l) {
             CFURLRef folder = nullptr;
             const std::int32_t status = l.CopyFilesToInstallFolder(2002, folder);
             return FolderResult(status, folder);
         },
         std::string("0 ROOT/") + kGreek + "/Files to Install"},
        {"CopyFilesToInstallFolder unknown",
         [](L& l) {
             CFURLRef folder = nullptr;
             const std::int32_t status = l.CopyFilesToInstallFolder(4, folder);
             return FolderResult(status, folder);
         },
         "-43 -"},
        {"CopyUserDirectory",
         [](L& l) {
             CFURLRef folder = nullptr;
             const std::int32_t status = l.CopyUserDirectory(1001, folder);
             return FolderResult(status, folder);
         },
         "0 ROOT/zoe"},
        {"CopyUserDirectory unknown",
         [](L& l) {
             CFURLRef folder = nullptr;
             const std::int32_t status = l.CopyUserDirectory(0, folder);
             return FolderResult(status, folder);
         },
         "-43 -"},
        {"GetIDFromName",
         [](L& l) {
             std::uint32_t id = kUntouched;
             const std::int32_t status = l.GetIDFromName(CFSTR("Bob"), id);
             return Result(status, std::to_string(id));
         },
         "0 2002"},
        {"GetIDFromName unknown",
         [](L& l) {
             // Only the case differs from the user "Bob", so this row also fixes that names are
             // matched case-sensitively.
             std::uint32_t id = kUntouched;
             const std::int32_t status = l.GetIDFromName(CFSTR("bob"), id);
             return Result(status, std::to_string(id));
         },
         "-43 77"},
        {"SetUserPermSyncPreferences",
         [](L& l) { return std::to_string(l.SetUserPermSyncPreferences(1001, 0xFFFFFFFF, 65535)); },
         "0"},
        {"SetUserTempSyncPreferences",
         [](L& l) { return std::to_string(l.SetUserTempSyncPreferences(1001, 0xFFFFFFFF, 12)); },
         "0"},
        {"SetUserPermSyncPreferences unknown user",
         [](L& l) { return std::to_string(l.SetUserPermSyncPreferences(9, 1, 1)); }, "-43"},
        {"GetUserPermSyncPreferences",
         [](L& l) {
             // Reads what the earlier row set. The key and the value are the largest their types
             // hold, so a field narrowed on its way through the pipe would show.
             std::uint16_t value = kUntouched;
             const std::int32_t status = l.GetUserPermSyncPreferences(1001, 0xFFFFFFFF, value);
             return Result(status, std::to_string(value));
         },
         "0 65535"},
        {"GetUserTempSyncPreferences",
         [](L& l) {
             // The same user and key as the permanent preference but a different value, 12 against
             // 65535, so a library that kept both kinds in one place would fail one of these two
             // rows.
             std::uint16_t value = kUntouched;
             const std::int32_t status = l.GetUserTempSyncPreferences(1001, 0xFFFFFFFF, value);
             return Result(status, std::to_string(value));
         },
         "0 12"},
        {"GetUserTempSyncPreferences never set",
         [](L& l) {
             // For a known user, a preference that was never set is a success with value 0, so the
             // 77 is overwritten; it is not an error as an unknown user is.
             std::uint16_t value = kUntouched;
             const std::int32_t status = l.GetUserTempSyncPreferences(3003, 5, value);
             return Result(status, std::to_string(value));
         },
         "0 0"},
    };
}

} // namespace

TEST_F(Protocol, TheBridgeAnswersAsTheLibraryInProcess) {
    CFMLibrary inProcess;
    // Both libraries live through all the rows, because the get rows depend on what the set rows
    // did before them.
    ProxyLibrary bridge(MERROW_TEST_BRIDGE);
    const std::string root = PathOf("root").string();
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.mName);
        std::string expected = row.mExpected;
        // The scratch folder's path is known only at run time, so "0 ROOT/zoe" becomes "0 ", the
        // root's path and "/zoe". Rows without the marker are compared as they stand.
        if (const std::size_t at = expected.find("ROOT"); at != std::string::npos) {
            expected.replace(at, 4, root);
        }
        // Each side is compared with the fixed text rather than with the other, so both giving the
        // same wrong answer still fails.
        EXPECT_EQ(row.mRun(inProcess), expected);
        EXPECT_EQ(row.mRun(bridge), expected);
    }
}

// Sends each name back in the form it arrived, so accents, the character above U+FFFF and the
// Chinese name must survive both directions for the lookup to find the user.
TEST_F(Protocol, ANameComesBackAsItWasGiven) {
    ProxyLibrary bridge(MERROW_TEST_BRIDGE);
    for (std::uint16_t index : {0, 1, 2}) {
        CFStringRef name = nullptr;
        // An assertion that stops the test, since a failed copy would leave name null for the
        // lookup and for CFRelease below.
        ASSERT_EQ(bridge.CopyUserName(index, name), 0);
        std::uint32_t id = 0;
        EXPECT_EQ(bridge.GetIDFromName(name, id), 0);
        // The fixture's IDs are multiples of 1001: index 0 gives 1001, index 2 gives 3003.
        EXPECT_EQ(id, 1001u * (index + 1u)) << TextOf(name);
        CFRelease(name);
    }
}

TEST_F(Protocol, AnErrorStatusConsumesItsField) {
    ProxyLibrary bridge(MERROW_TEST_BRIDGE);
    CFStringRef name = nullptr;
    EXPECT_EQ(bridge.CopyUserName(99, name), -50);
    EXPECT_EQ(name, nullptr);
    // A second call on the same bridge shows that the failed reply was read to its end; bytes left
    // over from it would be taken for the start of this answer.
    std::uint16_t count = 0;
    EXPECT_EQ(bridge.GetUserCount(count), 0);
    EXPECT_EQ(count, 3);
}

TEST_F(Protocol, ADamagedUsersFileFailsEveryCallWithTheSameCode) {
    ProxyLibrary bridge(MERROW_TEST_BRIDGE);
    CFMLibrary inProcess;
    // In order: an ID of 0, a repeated ID, the folder "..", a folder with a slash, a missing
    // folder field, and an ID that is no number. The first file begins with a valid user, yet
    // GetUserID(0) must fail too: one bad line rejects the whole file.
    for (const char* users : {"1001\tAnna\tanna\n0\tNull\tnull\n", "1\tA\ta\n1\tB\tb\n",
                              "1\tA\t..\n", "1\tA\tx/y\n", "1\tA\n", "\xff\tA\ta\n"}) {
        SCOPED_TRACE(users);
        Write("root/Users", users);
        // The casts give both pointers one type, which the braced list needs. The two libraries
        // were created before the damage and must notice each rewrite.
        for (LibraryProtocol* library :
             {static_cast<LibraryProtocol*>(&inProcess), static_cast<LibraryProtocol*>(&bridge)}) {
            std::uint16_t count = 77;
            EXPECT_EQ(library->GetUserCount(count), -1330);
            EXPECT_EQ(count, 77);
            std::uint32_t id = 77;
            EXPECT_EQ(library->GetUserID(0, id), -1330);
        }
    }
}

// The library keeps the users it parsed while the file stands as it was:
// a same-sized rewrite in place at once after a read, and a same-sized
// replacement carrying the very same settled modification time, are seen.
TEST_F(Protocol, AUsersFileChangedFromOutsideIsSeenAtOnce) {
    CFMLibrary library;
    // Asks the library afresh each time; a failed call is reported and returns 0, which matches
    // none of the expected IDs.
    const auto firstID = [&library] {
        std::uint32_t id = 0;
        EXPECT_EQ(library.GetUserID(0, id), 0);
        return id;
    };

    Write("root/Users", "1\tA\ta\n");
    EXPECT_EQ(firstID(), 1u);
    // Both contents are six bytes long, so the size cannot reveal the change.
    Write("root/Users", "2\tB\tb\n");
    EXPECT_EQ(firstID(), 2u);

    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(PathOf("root/Users"), settled);
    // This read is needed before the swap: it lets the library take in the file with its hour-old
    // time, so that what it keeps goes with the time the replacement will also carry.
    EXPECT_EQ(firstID(), 2u);
    Write("root/Replacement", "3\tC\tc\n");
    std::filesystem::last_write_time(PathOf("root/Replacement"), settled);
    // The renamed file has the same path, size and modification time as the one just read, so a
    // check of those alone would still answer 2.
    std::filesystem::rename(PathOf("root/Replacement"), PathOf("root/Users"));
    EXPECT_EQ(firstID(), 3u);
}
