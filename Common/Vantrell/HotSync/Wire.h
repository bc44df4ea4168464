// The pipe protocol between the HotSync user library's client and
// HotSyncBridge: command codes, field encodings and the limits both sides
// hold the other to. Integers are big-endian; a string or URL is a u32 byte
// count and that many bytes of UTF-8.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Vantrell::HotSync::Wire {

enum Command : std::uint8_t {
    kIsAvailable = 0,
    kGetUserCount = 1,
    kQuit = 2,
    kGetLibVersion = 3,
    kGetUserID = 4,
    kCopyUserName = 5,
    kCopyUserNameByID = 6,
    kCopyFilesToInstallFolder = 7,
    kCopyUserDirectory = 8,
    kGetIDFromName = 9,
    kGetUserPermSyncPreferences = 10,
    kSetUserPermSyncPreferences = 11,
    kGetUserTempSyncPreferences = 12,
    kSetUserTempSyncPreferences = 13,
};

// The longest string or URL field either side accepts; a longer count means
// the peer is broken or hostile, and the stream is out of step.
inline constexpr std::uint32_t kMaxFieldLength = 64 * 1024;

void PutByte(std::ostream& out, std::uint8_t value);
void PutU16(std::ostream& out, std::uint16_t value);
void PutU32(std::ostream& out, std::uint32_t value);
void PutI32(std::ostream& out, std::int32_t value);
// The count, then the bytes; a field longer than kMaxFieldLength is sent
// empty, since the peer would refuse it.
void PutField(std::ostream& out, const std::string& bytes);

// Each answers false when the stream ends or fails first; the value is then
// unchanged.
bool GetByte(std::istream& in, std::uint8_t& value);
bool GetU16(std::istream& in, std::uint16_t& value);
bool GetU32(std::istream& in, std::uint32_t& value);
bool GetI32(std::istream& in, std::int32_t& value);
// False also for a count above kMaxFieldLength, which is refused before
// anything is allocated for it.
bool GetField(std::istream& in, std::string& bytes);

// The text as it travels: UTF-8, up to its first zero character.
std::string StringBytes(CFStringRef string);
// A string from UTF-8 (a leading byte-order mark is dropped); null when the
// bytes are not UTF-8.
CFStringRef CreateString(const std::string& bytes);
// The URL's text as it travels, and a URL from it (null when it is none).
std::string URLBytes(CFURLRef url);
CFURLRef CreateURL(const std::string& bytes);

} // namespace Vantrell::HotSync::Wire
