/*
 * Feeds arbitrary bytes to either end of the pipe protocol. One function hands them as the request
 * stream to ServeRequests, which calls a fake library and writes replies to a string stream nobody
 * reads. The other hands them as the reply stream to a BridgeClient, whose requests are likewise
 * dropped. Streams, library and client are built anew in each call, so one input cannot affect the
 * next.
 */
#include "HotSyncFuzzTargets.h"

#include "Helpers/HotSyncBridge/RequestLoop.h"
#include "Vantrell/HotSync/BridgeClient.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <sstream>
#include <string>

namespace {

using Vantrell::HotSync::LibraryProtocol;

// Answers every call from its arguments, failing some, so the loop takes
// each path; hands out new strings and URLs as a library does.
class FakeLibrary : public LibraryProtocol {
public:
    bool IsAvailable() override { return true; }
    std::int32_t GetUserCount(std::uint16_t& count) override {
        count = 2;
        return 0;
    }
    std::int32_t GetLibVersion(std::uint16_t& first, std::uint16_t& second) override {
        first = 3;
        second = 0;
        return 0;
    }
    // The ID is written even when the index is refused: index 2 gives 3 together with -50. Adding
    // 1u keeps the sum in 32 bits, so index 65535 gives 65536 rather than wrapping to 0.
    std::int32_t GetUserID(std::uint16_t index, std::uint32_t& userID) override {
        userID = index + 1u;
        return index < 2 ? 0 : -50;
    }
    std::int32_t CopyUserName(std::uint16_t index, CFStringRef& name) override {
        if (index >= 2) {
            return -50;
        }
        name = CFStringCreateWithCString(nullptr, "Zo\u00eb \U0001D11E", kCFStringEncodingUTF8);
        return 0;
    }
    // The low two bits of the ID serve as the index, so large IDs can succeed too: 5 becomes 1 and
    // gets a name, 6 becomes 2 and fails with -50.
    std::int32_t CopyUserNameByID(std::uint32_t userID, CFStringRef& name) override {
        return CopyUserName(static_cast<std::uint16_t>(userID & 3), name);
    }
    std::int32_t CopyFilesToInstallFolder(std::uint32_t userID, CFURLRef& folder) override {
        return CopyUserDirectory(userID, folder);
    }
    // Odd IDs get a new URL that the caller must release; even ones, 0 included, fail and leave
    // the folder untouched.
    std::int32_t CopyUserDirectory(std::uint32_t userID, CFURLRef& folder) override {
        if (userID % 2 == 0) {
            return -43;
        }
        folder = CFURLCreateWithString(nullptr, CFSTR("file:///tmp/users/z%C3%B6/"), nullptr);
        return 0;
    }
    // The ID is the name's length in UTF-16 units, so "Bob" gives 3, and the empty name gives 0
    // and takes the failing path.
    std::int32_t GetIDFromName(CFStringRef name, std::uint32_t& userID) override {
        userID = static_cast<std::uint32_t>(CFStringGetLength(name));
        return userID == 0 ? -43 : 0;
    }
    std::int32_t GetUserPermSyncPreferences(std::uint32_t, std::uint32_t key,
                                            std::uint16_t& value) override {
        // Keeps the low 16 bits of the key: 0x10002 reads back as 2.
        value = static_cast<std::uint16_t>(key);
        return 0;
    }
    std::int32_t SetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t,
                                            std::uint16_t) override {
        return userID == 0 ? -43 : 0;
    }
    std::int32_t GetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                            std::uint16_t& value) override {
        return GetUserPermSyncPreferences(userID, key, value);
    }
    std::int32_t SetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                            std::uint16_t value) override {
        return SetUserPermSyncPreferences(userID, key, value);
    }
};

// Setting the reference back to null matters because the same variable goes into the next call: if
// that call fails without writing it, the next Release must not release the old object again.
template <typename Object>
void Release(Object& object) {
    if (object != nullptr) {
        CFRelease(object);
        object = nullptr;
    }
}

} // namespace

void ExerciseBridgeLoop(const std::uint8_t* data, std::size_t size) {
    FakeLibrary library;
    // The explicit size keeps zero bytes in the input; a plain C string would end at the first
    // one.
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream output;
    Vantrell::HotSync::ServeRequests(library, input, output);
}

void ExerciseReplyReader(const std::uint8_t* data, std::size_t size) {
    std::ostringstream requests;
    std::istringstream replies(std::string(reinterpret_cast<const char*>(data), size));
    Vantrell::HotSync::BridgeClient client(requests, replies);
    // The only way out is a broken client, so running out of replies has to break it. The state is
    // checked once a round, so the calls left in a round after the break also exercise a client
    // that is already broken.
    while (!client.IsBroken()) {
        std::uint16_t small = 0;
        std::uint16_t other = 0;
        std::uint32_t id = 0;
        CFStringRef name = nullptr;
        CFURLRef folder = nullptr;
        client.IsAvailable();
        client.GetUserCount(small);
        client.GetLibVersion(small, other);
        client.GetUserID(0, id);
        client.CopyUserName(0, name);
        Release(name);
        client.CopyUserNameByID(1, name);
        Release(name);
        client.CopyFilesToInstallFolder(1, folder);
        Release(folder);
        client.CopyUserDirectory(1, folder);
        Release(folder);
        client.GetIDFromName(CFSTR("Bob"), id);
        client.GetUserPermSyncPreferences(1, 2, small);
        client.SetUserPermSyncPreferences(1, 2, 3);
        client.GetUserTempSyncPreferences(1, 2, small);
        client.SetUserTempSyncPreferences(1, 2, 3);
    }
}
