// Reading the 'name' table: a header (format, count, string offset), count
// records of six big-endian 16-bit fields, then the string storage.
#include <Carbon/FontNameTable.h>

#include <CoreFoundation/CFString.h>

namespace Carbon {

namespace {

std::uint16_t Read16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

} // namespace

FontNameTable::FontNameTable(const unsigned char* data, std::size_t size) {
    if (!data || size < 6) {
        return;
    }
    std::size_t count = Read16(data + 2);
    std::size_t storage = Read16(data + 4);
    // The whole record array must fit: 3 records need 6 + 3 * 12 = 42 bytes. If it does not, the
    // table stays empty and each Find returns null.
    if (6 + count * 12 > size || storage > size) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* r = data + 6 + i * 12;
        std::size_t length = Read16(r + 8);
        std::size_t offset = Read16(r + 10);
        // Written with subtractions that cannot wrap, as storage is at most size. With size 100
        // and storage 42, a name at offset 50 may have 8 bytes; a longer one is skipped and the
        // other records are kept.
        if (offset > size - storage || length > size - storage - offset) {
            continue;
        }
        // The record points into the caller's data, which must outlive the table.
        mRecords.push_back({Read16(r), Read16(r + 2), Read16(r + 4), Read16(r + 6),
                            data + storage + offset, length});
    }
}

const FontNameTable::Record* FontNameTable::Find(std::uint32_t code, std::uint32_t platform,
                                                 std::uint32_t script,
                                                 std::uint32_t language) const {
    for (const Record& r : mRecords) {
        // Language 0 also accepts any Windows English: the low ten bits of a Windows language id
        // are its primary language, so 0x0409 and 0x0809 both give 0x09.
        bool languageMatches =
            language == kAny || r.language == language ||
            (r.platform == kWindowsPlatform && language == 0 && (r.language & 0x3FF) == 0x09);
        if ((code == kAny || r.code == code) && (platform == kAny || r.platform == platform) &&
            (script == kAny || r.script == script) && languageMatches) {
            return &r;
        }
    }
    return nullptr;
}

CFStringRef FontNameTable::CopyName(std::uint32_t code, std::uint32_t language) const {
    // Unicode platform names come first, then Windows ones, then Macintosh ones.
    const Record* unicode = Find(code, kUnicodePlatform, kAny, language);
    if (!unicode) {
        // Windows Unicode: BMP (1) or full repertoire (10), both UTF-16.
        for (std::uint32_t encoding : {1u, 10u}) {
            if (!unicode) {
                unicode = Find(code, kWindowsPlatform, encoding, language);
            }
        }
    }
    if (unicode) {
        // An odd length loses its last byte, 7 becoming 6, since UTF-16 units take two. The caller
        // owns the string returned.
        return CFStringCreateWithBytes(nullptr, unicode->bytes,
                                       static_cast<CFIndex>(unicode->length & ~std::size_t{1}),
                                       kCFStringEncodingUTF16BE, false);
    }
    const Record* mac = Find(code, kMacintoshPlatform, kAny, language);
    // Mac script codes are the CoreFoundation encodings of the same number.
    if (!mac || !CFStringIsEncodingAvailable(mac->script)) {
        return nullptr;
    }
    return CFStringCreateWithBytes(nullptr, mac->bytes, static_cast<CFIndex>(mac->length),
                                   mac->script, false);
}

} // namespace Carbon
