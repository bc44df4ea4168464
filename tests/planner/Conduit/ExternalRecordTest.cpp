// The number tag in the notes of records kept in other applications'
// handheld databases, and text between desktop strings and handheld bytes.
#include "Conduit/Common/ExternalRecord.h"
#include "Conduit/Common/PalmString.h"
#include "Conduit/Common/Scratch.h"
#include "Platform/String.h"
#include "Platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A number of 0 is ambiguous, since a tag of 0 and a text without a tag both scan to 0. The
// offsets tell the two apart.
struct ScanCase {
    const char* name;
    const char* text;
    unsigned long long number;
    // Offsets of the tag's start and end; -1 when there is no tag.
    int start;
    // Counted in bytes and one past the tag, including the character that ends it: in "MW7]x" the
    // bracket belongs to the tag, so the end is 4, not 3.
    int end;
};

} // namespace

TEST(MWNumber, FormatsWithoutLeadingZerosAndEndsAtTheBufferEnd) {
    char buffer[ExternalRecord::kMWNumberBufferSize];
    // One past the last byte. The text is laid against this end, so its start moves with the
    // number of digits and is what the call returns.
    char* end = buffer + sizeof buffer;
    EXPECT_STREQ(ExternalRecord::FormatMWNumber(0, end), "MW0\n");
    EXPECT_STREQ(ExternalRecord::FormatMWNumber(1200, end), "MW1200\n");
    // The largest 64-bit value has 20 digits: with "MW", the line feed and the terminating zero
    // that makes 24 bytes, which fill the buffer exactly.
    char* widest = ExternalRecord::FormatMWNumber(18446744073709551615ULL, end);
    EXPECT_EQ(widest, buffer);
    EXPECT_STREQ(widest, "MW18446744073709551615\n");
}

TEST(MWNumber, ScanFindsTheFirstWholeTagToken) {
    const ScanCase cases[] = {
        {"zero is a tag of 0", "MW0\n", 0, 0, 4},
        {"after a line", "Buy milk\nMW42\n", 42, 9, 14},
        {"after a bracket", "see [x]MW12\nrest", 12, 7, 12},
        {"ended by the text", "MW18446744073709551615", 18446744073709551615ULL, 0, 22},
        {"a bracket ends it", "MW7]x", 7, 0, 4},
        {"overflow is no tag", "MW18446744073709551616\nMW7\n", 7, 23, 27},
        {"look-alikes skipped", "MWx MW12a xMW3 mw4 MW MW5", 5, 22, 25},
        {"high bytes separate", "\xC3\xA9MW9\n", 9, 2, 6},
        {"none", "no tag here", 0, -1, -1},
        {"empty", "", 0, -1, -1},
    };
    for (const ScanCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Fresh nulls for each row, so that a pointer left by the row before cannot pass for this
        // row's result.
        const char* start = nullptr;
        const char* end = nullptr;
        EXPECT_EQ(ExternalRecord::ScanMWNumber(row.text, start, end), row.number);
        EXPECT_EQ(ScanMWNumber(std::string(row.text)), row.number);
        if (row.start < 0) {
            EXPECT_EQ(start, nullptr);
            EXPECT_EQ(end, nullptr);
        } else {
            EXPECT_EQ(start, row.text + row.start);
            EXPECT_EQ(end, row.text + row.end);
        }
    }
    EXPECT_EQ(ExternalRecord::ScanMWNumber(nullptr), 0u);
}

TEST(MWNumber, DeleteJoinsTheTextAroundTheTagAndRemoveStoresTheRest) {
    bool found = false;
    // The line feed that ends the tag goes with it, so "rest" moves up against the bracket. The
    // joined text is a separate string, which the caller releases with Free.
    const char* joined = ExternalRecord::DeleteMWNumber("see [x]MW12\nrest", found);
    EXPECT_TRUE(found);
    EXPECT_STREQ(joined, "see [x]rest");
    ExternalRecord::Free(joined);

    // With nothing left around the tag the result is null, and only the flag shows that a tag was
    // there.
    EXPECT_EQ(ExternalRecord::DeleteMWNumber("MW3\n", found), nullptr);
    EXPECT_TRUE(found);

    const char* untagged = "nothing";
    // Without a tag the caller gets its own pointer back, not a copy, so it must not go to Free as
    // a joined text does.
    EXPECT_EQ(ExternalRecord::DeleteMWNumber(untagged, found), untagged);
    EXPECT_FALSE(found);
    ExternalRecord::Free(nullptr);

    EXPECT_EQ(RemoveMWNumber("MW3\n"), "");
    // The space before the tag stays; only the tag and its line feed go.
    EXPECT_EQ(RemoveMWNumber("a MW3\nb"), "a b");
    EXPECT_EQ(RemoveMWNumber("a MW3x b"), "a MW3x b");
}

TEST(MWNumber, AttachPutsTheTagOnALineOfItsOwnAfterTheHeaders) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"empty", "", "MW5\n"},
        {"plain text", "plain", "MW5\nplain"},
        {"after a ## line", "##first\nsecond", "##first\nMW5\nsecond"},
        {"## line alone", "##only", "##only\nMW5\n"},
        {"after #AN", "x\n#AN\nnote", "x\n#AN\nMW5\nnote"},
        {"after the last bracket", "[a] b [c]\nrest", "[a] b [c]\nMW5\nrest"},
        {"bracket without line feed", "[a]rest", "[a]\nMW5\nrest"},
    };
    const auto utf8 = Vantrell::TextEncoding::UTF8();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The limit of 4096 is far above these lengths, so only the tag's place and the added line
        // feeds are tested here.
        EXPECT_EQ(AttachMWNumber(row.text, 5, 4096, utf8), row.expected);
    }
}

TEST(MWNumber, AttachCutsAfterTheTagAtAWholeCharacter) {
    const auto utf8 = Vantrell::TextEncoding::UTF8();
    // The text before the tag already fills the limit: the tag stays whole.
    EXPECT_EQ(AttachMWNumber("##0123456789\nabcdef", 5, 10, utf8), "##0123456789\nMW5\n");
    // "[a]\nMW5\n" is 8 bytes; 3 more hold "é" but not "è".
    EXPECT_EQ(AttachMWNumber("[a]\xC3\xA9\xC3\xA8x", 5, 11, utf8), "[a]\nMW5\n\xC3\xA9");
    // In this encoding each accented letter is one byte, so 8 + 2 reaches the limit of 10 with
    // both letters kept and only "x" cut.
    EXPECT_EQ(AttachMWNumber("[a]\xE9\xE8x", 5, 10, Vantrell::TextEncoding::WindowsLatin1()),
              "[a]\nMW5\n\xE9\xE8");
}

TEST(PalmString, LineEndsAndLimitsBetweenDesktopAndHandheld) {
    const auto utf8 = Vantrell::TextEncoding::UTF8();
    EXPECT_EQ(DesktopToPalmString(MacFramework::String::UTF8("a\rb\r"), utf8), "a\nb\n");
    bool truncated = false;
    // The limit counts bytes: "a" and the two-byte letter need 3, so a limit of 2 drops the whole
    // letter, not half of it.
    EXPECT_EQ(DesktopToPalmString(MacFramework::String::UTF8("a\xC3\xA9"), utf8, 2, truncated),
              "a");
    EXPECT_TRUE(truncated);
    EXPECT_EQ(DesktopToPalmString(MacFramework::String::UTF8("a\xC3\xA9"), utf8, 3, truncated),
              "a\xC3\xA9");
    // The flag was still true from the call before, so this shows that a text that fits clears it.
    EXPECT_FALSE(truncated);

    EXPECT_EQ(PalmToDesktopString("a\nb", utf8), MacFramework::String::UTF8("a\rb"));
    EXPECT_EQ(PalmToDesktopString("\xE9\n", Vantrell::TextEncoding::WindowsLatin1()),
              MacFramework::String::UTF8("\xC3\xA9\r"));
    // Bytes that are no UTF-8 do not fail the conversion.
    EXPECT_EQ(PalmToDesktopString("a\xFF", utf8).to_utf8().substr(0, 1), "a");
}
