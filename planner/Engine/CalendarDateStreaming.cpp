/*
 * Stores a calendar date as a length-prefixed record and rebuilds it. The writer works out the
 * size from the zone name first, since the length goes out ahead of the content. The reader turns
 * that length into an end marker, and both of its normal returns move there, so the stream stays
 * aligned.
 */
#include "Engine/CalendarDateStreaming.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/StorableObject.h"
#include "Platform/CalendarDate.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFTimeZone.h>

#include <cstdint>
#include <vector>

namespace {
constexpr std::uint32_t kCalendarDateTag = 'CDat';
// The tag, the instant and the name's count.
constexpr std::uint32_t kFixedBytes = 4 + 8 + 4;
} // namespace

DataOutputStream& operator<<(DataOutputStream& stream, const Vantrell::CalendarDate& date) {
    CFTimeZoneRef zone = date.GetTimeZone();
    MacFramework::String name =
        zone ? MacFramework::String::Retain(CFTimeZoneGetName(zone)) : MacFramework::String();
    // Two bytes per UTF-16 unit: "Europe/Berlin" has 13 units, so 26 bytes, and the length written
    // is 16 + 26 = 42.
    const auto nameBytes = static_cast<std::uint32_t>(name.size()) * 2;
    return stream << kFixedBytes + nameBytes << kCalendarDateTag << date.GetAbsoluteTime() << name;
}

DataInputStream& operator>>(DataInputStream& stream, Vantrell::CalendarDate& date) {
    std::uint32_t length = 0;
    stream >> length;
    stream.RequireRemaining(length);
    const std::uint32_t end = stream.GetMarker() + length;
    std::uint32_t tag = 0;
    // With fewer than 4 bytes the tag stays 0 and the record is skipped, rather than read on into
    // the next one.
    if (length >= 4) {
        stream >> tag;
    }
    if (tag != kCalendarDateTag) {
        date = Vantrell::CalendarDate();
        stream.SetMarker(end);
        return stream;
    }
    if (length < kFixedBytes) {
        throw StorableObject::DataFormatError();
    }
    double absoluteTime = 0;
    std::uint32_t count = 0;
    stream >> absoluteTime >> count;
    // Dividing the space left avoids doubling count, which could wrap in 32 bits: 0x80000001 * 2
    // would give 2.
    if (count > (end - stream.GetMarker()) / 2) {
        throw StorableObject::DataFormatError();
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 2);
    stream.ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::vector<UniChar> units(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        units[i] = static_cast<UniChar>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    MacFramework::String name(units.data(), static_cast<std::int32_t>(count));
    // Null for a name the system does not know: the date takes the default.
    CFTimeZoneRef zone = CFTimeZoneCreateWithName(nullptr, name.Get(), true);
    date = Vantrell::CalendarDate(absoluteTime, zone);
    // The Create call left a reference to release here; CFRelease must not be given null.
    if (zone) {
        CFRelease(zone);
    }
    stream.SetMarker(end);
    return stream;
}
