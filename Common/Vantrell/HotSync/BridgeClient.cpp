/*
 * Turns each library operation into a command byte with its arguments and reads back the answer.
 * Apart from IsAvailable, which makes its own shorter round trip, the operations pass through
 * Exchange, giving it one callback that writes the request and one that reads the results. Both
 * paths share mBroken. Replies are matched to requests by order alone, so one call must finish
 * before the next begins, and the streams must outlive the client, which holds only references.
 */
#include "Vantrell/HotSync/BridgeClient.h"

#include "Vantrell/HotSync/Wire.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <istream>
#include <ostream>
#include <string>

namespace Vantrell::HotSync {

BridgeClient::BridgeClient(std::ostream& requests, std::istream& replies)
    : mRequests(requests)
    , mReplies(replies) {}

BridgeClient::~BridgeClient() = default;

// The results callback runs whatever the status is, so a reply has to carry its result fields even
// when the operation failed. If GetUserCount is answered with status -1, its U16 is still read;
// left unread, those bytes would be taken as the start of the next status. A nonzero status read
// this way does not break the client.
std::int32_t BridgeClient::Exchange(const std::function<void(std::ostream&)>& request,
                                    const std::function<bool(std::istream&)>& results) {
    if (mBroken) {
        return kNoLibraryStatus;
    }
    try {
        request(mRequests);
        // Without the flush the request could stay in the buffer while the read below waits for
        // its answer.
        mRequests.flush();
        std::int32_t status = 0;
        // The request stream is tested first, so no reply is awaited for a request that could not
        // be sent.
        if (mRequests && Wire::GetI32(mReplies, status) && results(mReplies)) {
            return status;
        }
    } catch (...) {
        // A stream that throws has failed like one that reports it.
    }
    // A failed write, a short reply and an exception all end here; nothing resets the flag.
    mBroken = true;
    return kNoLibraryStatus;
}

bool BridgeClient::IsAvailable() {
    if (mBroken) {
        return false;
    }
    std::uint8_t answer = 0;
    try {
        Wire::PutByte(mRequests, Wire::kIsAvailable);
        mRequests.flush();
        // This reply is a single byte with no status before it, so Exchange cannot serve here. A
        // zero answer means unavailable but leaves the client usable; only a failed round trip
        // breaks it.
        if (mRequests && Wire::GetByte(mReplies, answer)) {
            return answer != 0;
        }
    } catch (...) {
        // As any failed exchange.
    }
    mBroken = true;
    return false;
}

std::int32_t BridgeClient::GetUserCount(std::uint16_t& count) {
    std::uint16_t read = 0;
    const std::int32_t status =
        Exchange([](std::ostream& out) { Wire::PutByte(out, Wire::kGetUserCount); },
                 [&](std::istream& in) { return Wire::GetU16(in, read); });
    if (status == 0) {
        count = read;
    }
    return status;
}

std::int32_t BridgeClient::GetLibVersion(std::uint16_t& first, std::uint16_t& second) {
    // Both numbers land in locals first, so a reply that ends after the first one changes neither
    // of the caller's variables.
    std::uint16_t one = 0;
    std::uint16_t two = 0;
    const std::int32_t status =
        Exchange([](std::ostream& out) { Wire::PutByte(out, Wire::kGetLibVersion); },
                 [&](std::istream& in) { return Wire::GetU16(in, one) && Wire::GetU16(in, two); });
    if (status == 0) {
        first = one;
        second = two;
    }
    return status;
}

std::int32_t BridgeClient::GetUserID(std::uint16_t index, std::uint32_t& userID) {
    std::uint32_t read = 0;
    const std::int32_t status = Exchange(
        [&](std::ostream& out) {
            Wire::PutByte(out, Wire::kGetUserID);
            Wire::PutU16(out, index);
        },
        [&](std::istream& in) { return Wire::GetU32(in, read); });
    if (status == 0) {
        userID = read;
    }
    return status;
}

// Shared by both name lookups, which differ in command and argument width: an index goes out as
// U16, a user ID as U32. The width must suit the command, or the receiver would misread the bytes.
std::int32_t BridgeClient::CopyName(std::uint8_t command, std::uint32_t argument,
                                    bool argumentIsIndex, CFStringRef& name) {
    std::string bytes;
    const std::int32_t status = Exchange(
        [&](std::ostream& out) {
            Wire::PutByte(out, command);
            if (argumentIsIndex) {
                Wire::PutU16(out, static_cast<std::uint16_t>(argument));
            } else {
                Wire::PutU32(out, argument);
            }
        },
        [&](std::istream& in) { return Wire::GetField(in, bytes); });
    if (status == 0 && !bytes.empty()) {
        CFStringRef string = Wire::CreateString(bytes);
        if (string == nullptr) {
            // The reply was read in full, so the streams are still in step: this call answers
            // -2804, but mBroken stays false and later calls go on.
            return kNoLibraryStatus;
        }
        name = string;
    }
    return status;
}

std::int32_t BridgeClient::CopyUserName(std::uint16_t index, CFStringRef& name) {
    return CopyName(Wire::kCopyUserName, index, true, name);
}

std::int32_t BridgeClient::CopyUserNameByID(std::uint32_t userID, CFStringRef& name) {
    return CopyName(Wire::kCopyUserNameByID, userID, false, name);
}

std::int32_t BridgeClient::CopyFolder(std::uint8_t command, std::uint32_t userID,
                                      CFURLRef& folder) {
    std::string bytes;
    const std::int32_t status = Exchange(
        [&](std::ostream& out) {
            Wire::PutByte(out, command);
            Wire::PutU32(out, userID);
        },
        [&](std::istream& in) { return Wire::GetField(in, bytes); });
    if (status == 0 && !bytes.empty()) {
        CFURLRef url = Wire::CreateURL(bytes);
        if (url == nullptr) {
            return kNoLibraryStatus;
        }
        folder = url;
    }
    return status;
}

std::int32_t BridgeClient::CopyFilesToInstallFolder(std::uint32_t userID, CFURLRef& folder) {
    return CopyFolder(Wire::kCopyFilesToInstallFolder, userID, folder);
}

std::int32_t BridgeClient::CopyUserDirectory(std::uint32_t userID, CFURLRef& folder) {
    return CopyFolder(Wire::kCopyUserDirectory, userID, folder);
}

std::int32_t BridgeClient::GetIDFromName(CFStringRef name, std::uint32_t& userID) {
    std::uint32_t read = 0;
    // A null name is sent as an empty field. Converting before the exchange begins means that a
    // failure in the conversion cannot leave half a request in the stream.
    const std::string bytes = name != nullptr ? Wire::StringBytes(name) : std::string();
    const std::int32_t status = Exchange(
        [&](std::ostream& out) {
            Wire::PutByte(out, Wire::kGetIDFromName);
            Wire::PutField(out, bytes);
        },
        [&](std::istream& in) { return Wire::GetU32(in, read); });
    if (status == 0) {
        userID = read;
    }
    return status;
}

// Permanent and temporary preferences share this body; only the command byte tells them apart.
std::int32_t BridgeClient::GetPreference(std::uint8_t command, std::uint32_t userID,
                                         std::uint32_t key, std::uint16_t& value) {
    std::uint16_t read = 0;
    const std::int32_t status = Exchange(
        [&](std::ostream& out) {
            Wire::PutByte(out, command);
            Wire::PutU32(out, userID);
            Wire::PutU32(out, key);
        },
        [&](std::istream& in) { return Wire::GetU16(in, read); });
    if (status == 0) {
        value = read;
    }
    return status;
}

std::int32_t BridgeClient::SetPreference(std::uint8_t command, std::uint32_t userID,
                                         std::uint32_t key, std::uint16_t value) {
    // The reply to a set holds the status alone, so the results callback reads nothing and reports
    // success.
    return Exchange(
        [&](std::ostream& out) {
            Wire::PutByte(out, command);
            Wire::PutU32(out, userID);
            Wire::PutU32(out, key);
            Wire::PutU16(out, value);
        },
        [](std::istream&) { return true; });
}

std::int32_t BridgeClient::GetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t& value) {
    return GetPreference(Wire::kGetUserPermSyncPreferences, userID, key, value);
}

std::int32_t BridgeClient::SetUserPermSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t value) {
    return SetPreference(Wire::kSetUserPermSyncPreferences, userID, key, value);
}

std::int32_t BridgeClient::GetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t& value) {
    return GetPreference(Wire::kGetUserTempSyncPreferences, userID, key, value);
}

std::int32_t BridgeClient::SetUserTempSyncPreferences(std::uint32_t userID, std::uint32_t key,
                                                      std::uint16_t value) {
    return SetPreference(Wire::kSetUserTempSyncPreferences, userID, key, value);
}

} // namespace Vantrell::HotSync
