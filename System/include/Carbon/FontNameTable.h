// The names a font file carries in its 'name' table, read defensively: a
// record whose text lies outside the table is dropped, never read.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Carbon {

class FontNameTable {
public:
    static constexpr std::uint32_t kAny = 0xFFFFFFFF;
    enum : std::uint16_t { kUnicodePlatform = 0, kMacintoshPlatform = 1, kWindowsPlatform = 3 };

    struct Record {
        std::uint16_t platform;
        std::uint16_t script; // the platform's encoding ID
        std::uint16_t language;
        std::uint16_t code;
        const unsigned char* bytes;
        std::size_t length;
    };

    // The table's bytes must outlive the object. A table too short for its
    // header or its record list has no records.
    FontNameTable(const unsigned char* data, std::size_t size);

    // The first record of the code on the platform, script and language
    // (kAny matches all; Windows English counts as language 0).
    const Record* Find(std::uint32_t code, std::uint32_t platform, std::uint32_t script,
                       std::uint32_t language) const;
    const std::vector<Record>& Records() const { return mRecords; }

    // The name as the font dialog shows it: a Unicode name (Unicode or
    // Windows platform, UTF-16 big-endian) first, else a Macintosh name in
    // its script's encoding. Null when there is none or its script has no
    // converter. The caller releases the string.
    CFStringRef CopyName(std::uint32_t code, std::uint32_t language) const;

private:
    std::vector<Record> mRecords;
};

} // namespace Carbon
