// The stream form of calendar dates: round trips, exact bytes, forms that
// are not ours read as the never-date, and corrupt lengths.
#include "Engine/CalendarDateStreaming.h"
#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/CalendarDate.h"
#include "Platform/TimeZone.h"

#include <CoreFoundation/CFTimeZone.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using MacFramework::String;
using Vantrell::CalendarDate;
using Vantrell::TimeZone;

namespace {
using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kAfter = 0xCAFEF00D; // a value that follows the date

TimeZone Zone(const char* name) {
    return TimeZone(CFTimeZoneCreateWithName(nullptr, String::UTF8(name).Get(), true));
}

std::string ZoneName(const CalendarDate& date) {
    return String::Retain(CFTimeZoneGetName(date.GetTimeZone())).to_utf8();
}

// Reads a date and then the u32 that follows it, which must be kAfter.
CalendarDate ReadBack(const Bytes& bytes) {
    ByteInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CalendarDate date(12.0, Zone("Asia/Tokyo"));
    input >> date;
    std::uint32_t after = 0;
    input >> after;
    EXPECT_EQ(after, kAfter);
    EXPECT_TRUE(input.EndOfFile());
    return date;
}

// A stored date: the length, then the payload, then kAfter.
Bytes Stored(std::uint32_t length, const Bytes& payload) {
    VectorOutputStream out;
    out << length;
    out.WriteData(payload.data(), static_cast<std::uint32_t>(payload.size()));
    out << kAfter;
    return out.GetData();
}

// Our form with the given instant and name, and extra bytes after the name.
Bytes OurPayload(double at, const std::u16string& name, std::uint32_t nameCount, Bytes extra = {}) {
    VectorOutputStream out;
    out << std::uint32_t('CDat') << at << nameCount;
    for (char16_t unit : name) {
        out << static_cast<std::uint16_t>(unit);
    }
    out.WriteData(extra.data(), static_cast<std::uint32_t>(extra.size()));
    return out.GetData();
}
} // namespace

TEST(CalendarDateStreaming, RoundTripsInstantAndZone) {
    const CalendarDate dates[] = {
        CalendarDate(2008, 2, 29, 13, 45, 10, Zone("Europe/Berlin")),
        CalendarDate(-1e9 + 0.25, Zone("America/St_Johns")),
        CalendarDate(0.0, TimeZone::GMT()),
        CalendarDate(),
    };
    for (const CalendarDate& date : dates) {
        SCOPED_TRACE(date.Description().to_utf8());
        VectorOutputStream out;
        out << date << kAfter;
        const CalendarDate back = ReadBack(out.GetData());
        EXPECT_TRUE(back == date);
        EXPECT_EQ(back.GetAbsoluteTime(), date.GetAbsoluteTime());
        EXPECT_EQ(ZoneName(back), ZoneName(date));
        EXPECT_EQ(back.IsNever(), date.IsNever());
    }
}

TEST(CalendarDateStreaming, ExactBytes) {
    VectorOutputStream out;
    out << CalendarDate(1.0, Zone("GMT"));
    const Bytes expected = {
        0x00, 0x00, 0x00, 0x16,                         // 22 bytes follow
        'C',  'D',  'a',  't',                          // the format tag
        0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 1.0
        0x00, 0x00, 0x00, 0x03, 0x00, 'G',  0x00, 'M',  0x00, 'T',
    };
    EXPECT_EQ(out.GetData(), expected);
}

TEST(CalendarDateStreaming, OtherFormsReadAsNeverAndKeepTheStreamAligned) {
    // An archiver's blob of a date, and forms too short to hold a tag.
    Bytes archived = {0x04, 0x0B, 's',  't',  'r',  'e',  'a',  'm',  't',  'y',  'p', 'e', 'd',
                      0x81, 0x03, 0xE8, 0x84, 0x01, 0x40, 0x84, 0x84, 0x84, 0x0E, 'N', 'S', 'C'};
    for (const Bytes& payload : {archived, Bytes{}, Bytes{'C', 'D'}}) {
        SCOPED_TRACE(payload.size());
        const CalendarDate date =
            ReadBack(Stored(static_cast<std::uint32_t>(payload.size()), payload));
        EXPECT_TRUE(date.IsNever());
        CFTimeZoneRef defaultZone = CFTimeZoneCopyDefault();
        EXPECT_TRUE(CFEqual(date.GetTimeZone(), defaultZone));
        CFRelease(defaultZone);
    }
}

TEST(CalendarDateStreaming, UnknownZonesAndLongerForms) {
    // A zone this system does not know keeps the instant, in the default zone.
    Bytes unknown = OurPayload(500.0, u"Nowhere/Special", 15);
    CalendarDate date = ReadBack(Stored(static_cast<std::uint32_t>(unknown.size()), unknown));
    EXPECT_EQ(date.GetAbsoluteTime(), 500.0);
    CFTimeZoneRef defaultZone = CFTimeZoneCopyDefault();
    EXPECT_TRUE(CFEqual(date.GetTimeZone(), defaultZone));
    CFRelease(defaultZone);

    // Bytes a later form adds after the name are skipped.
    Bytes longer = OurPayload(-7.5, u"Asia/Tokyo", 10, {1, 2, 3, 4, 5});
    date = ReadBack(Stored(static_cast<std::uint32_t>(longer.size()), longer));
    EXPECT_EQ(date.GetAbsoluteTime(), -7.5);
    EXPECT_EQ(ZoneName(date), "Asia/Tokyo");
}

TEST(CalendarDateStreaming, CorruptLengthsGiveTheDataFormatError) {
    const Bytes good = OurPayload(1.0, u"GMT", 3);
    struct Row {
        const char* name;
        Bytes bytes;
    };
    const Row rows[] = {
        // The byte count runs past the end of the data.
        {"count past the end", Stored(0xFFFFFFF0u, good)},
        // Our tag, but no room for the instant and the name's count.
        {"cut short", Stored(8, Bytes(good.begin(), good.begin() + 8))},
        // The name's count runs past the date's bytes, though not past the
        // stream's (kAfter follows).
        {"name past the date",
         Stored(static_cast<std::uint32_t>(good.size()), OurPayload(1.0, u"GMT", 5))},
        {"huge name count",
         Stored(static_cast<std::uint32_t>(good.size()), OurPayload(1.0, u"GMT", 0x7FFFFFFF))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ByteInputStream input(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()));
        CalendarDate date(12.0, nullptr);
        EXPECT_THROW(input >> date, StorableObject::DataFormatError);
    }
}
