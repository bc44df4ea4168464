// Font names from 'name' tables built here byte by byte, well formed and not.
#include <Carbon/FontNameTable.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Carbon::FontNameTable;

namespace {

// One record for Table() to encode. The bytes go into storage unconverted, so they must already be
// in the platform's own encoding. A negative override means the true value is written.
struct Name {
    std::uint16_t platform, script, language, code;
    std::string bytes;
    // Overrides the record's offset or length to point outside the table.
    int badOffset = -1;
    int badLength = -1;
};

std::vector<unsigned char> Table(const std::vector<Name>& names) {
    std::vector<unsigned char> out;
    // Every field is 16 bits wide, high byte first, as font files store them.
    auto put = [&](std::uint16_t v) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    };
    put(0);
    put(static_cast<std::uint16_t>(names.size()));
    // Strings start after a 6-byte header and 12 bytes per record, so at 30 for two names.
    put(static_cast<std::uint16_t>(6 + 12 * names.size()));
    std::string storage;
    for (const Name& n : names) {
        put(n.platform);
        put(n.script);
        put(n.language);
        put(n.code);
        put(static_cast<std::uint16_t>(n.badLength >= 0 ? n.badLength : n.bytes.size()));
        // Taken before this string is appended, so it is where the string starts within storage: 0
        // for "Name", then 4 for "Family".
        put(static_cast<std::uint16_t>(n.badOffset >= 0 ? n.badOffset : storage.size()));
        storage += n.bytes;
    }
    out.insert(out.end(), storage.begin(), storage.end());
    return out;
}

std::string NameOf(const std::vector<unsigned char>& table, std::uint32_t code) {
    FontNameTable names(table.data(), table.size());
    CFStringRef name = names.CopyName(code, 0);
    if (!name) {
        return "<none>";
    }
    char text[256] = {};
    CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
    CFRelease(name);
    return text;
}

} // namespace

TEST(FontNameTable, NamesByPlatformWithEveryOffsetChecked) {
    // The explicit length keeps the zero high bytes; without it the string would end at the first
    // one.
    const std::string utf16Family("\0D\0e\0j\0a", 8);
    struct Case {
        const char* name;
        std::vector<Name> names;
        std::uint32_t code;
        std::string expected;
    };
    const Case cases[] = {
        {"only a Mac Roman name", {{1, 0, 0, 4, "Caf\x8E"}}, 4, "Caf\xC3\xA9"},
        {"Unicode before Macintosh", {{1, 0, 0, 1, "Mac"}, {0, 3, 0, 1, utf16Family}}, 1, "Deja"},
        {"Windows English counts as language 0", {{3, 1, 0x409, 1, utf16Family}}, 1, "Deja"},
        {"a script without a converter gives nothing", {{1, 0x7F, 0, 4, "\x81\x82"}}, 4, "<none>"},
        {"text past the table is dropped", {{1, 0, 0, 4, "ab", 4000}}, 4, "<none>"},
        {"a length past the table is dropped", {{1, 0, 0, 4, "ab", -1, 60000}}, 4, "<none>"},
        {"a missing code", {{1, 0, 0, 2, "Book"}}, 4, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameOf(Table(c.names), c.code), c.expected);
    }
}

TEST(FontNameTable, TruncatedTablesHaveNoRecords) {
    std::vector<unsigned char> table = Table({{1, 0, 0, 4, "Name"}, {1, 0, 0, 1, "Family"}});
    // The full table is 40 bytes: 0 and 5 cut the header, 20 cuts the second record and leaves out
    // all the strings.
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
        FontNameTable names(table.data(), size);
        EXPECT_TRUE(names.Records().empty()) << size;
    }
    // Cut inside the second string: the first record survives.
    FontNameTable partial(table.data(), table.size() - 2);
    // At 38 bytes "Name" (30 to 34) is whole, but "Family" (34 to 40) runs past the end.
    ASSERT_EQ(partial.Records().size(), 1u);
    EXPECT_EQ(partial.Records()[0].code, 4);
}
