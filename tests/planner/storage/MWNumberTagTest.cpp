// The record-number tag in notes sent to the calendar: where it is inserted,
// and that only a tag line comes out again.
#include "storage/MWNumberTag.h"

#include "Platform/String.h"

#include <gtest/gtest.h>

#include <string>

using MacFramework::String;
using Vantrell::Merrow::AttachMWNumber;
using Vantrell::Merrow::DeleteMWNumber;
using Vantrell::Merrow::FormatMWNumber;
using Vantrell::Merrow::ScanMWNumber;

namespace {

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
struct AttachCase {
    const char* name;
    const char* notes;
    const char* tagged;
};

class AttachMWNumberTest : public testing::TestWithParam<AttachCase> {};

TEST_P(AttachMWNumberTest, InsertsTheTagLineAndDeletingRestoresTheNotes) {
    const AttachCase& c = GetParam();
    // The tables' expected texts rely on this number: each holds "MW7".
    const String tagged = AttachMWNumber(String::UTF8(c.notes), 7);
    EXPECT_EQ(tagged.to_utf8(), c.tagged);
    // Holds because every header line in the table already ends in a line feed, so attaching adds
    // nothing but the tag line.
    EXPECT_EQ(DeleteMWNumber(tagged).to_utf8(), c.notes);
}

// The tag goes in front of the notes, but behind leading lines such as "##", "#AN" or a bracketed
// word. In "## a\n#AN\nrest" both leading lines are passed, and the tag lands before "rest".
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachMWNumberTest,
    testing::Values(AttachCase{"Empty", "", "MW7\n"},
                    AttachCase{"PlainText", "Call Anna", "MW7\nCall Anna"},
                    AttachCase{"AfterHashLine", "## list\nsecond", "## list\nMW7\nsecond"},
                    AttachCase{"AfterAnnotationLine", "## a\n#AN\nrest", "## a\n#AN\nMW7\nrest"},
                    AttachCase{"AfterBracketLines", "[x]\n[y]\nrest", "[x]\n[y]\nMW7\nrest"},
                    AttachCase{"NoteNamingATag", "part MW2000\n", "MW7\npart MW2000\n"}),
    [](const testing::TestParamInfo<AttachCase>& info) { return info.param.name; });

// These notes have no line feed where the tag goes, so one is added before it. Deleting the tag
// would leave "## list\n", not "## list", which is why they are not in the round-trip table.
TEST(AttachMWNumber, PutsTheTagOnALineOfItsOwn) {
    EXPECT_EQ(AttachMWNumber(String::UTF8("## list"), 7).to_utf8(), "## list\nMW7\n");
    EXPECT_EQ(AttachMWNumber(String::UTF8("[x] rest"), 7).to_utf8(), "[x]\nMW7\n rest");
    EXPECT_EQ(FormatMWNumber(18446744073709551615ULL).to_utf8(), "MW18446744073709551615\n");
}

struct DeleteCase {
    const char* name;
    const char* notes;
    const char* left;
};

class DeleteMWNumberTest : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteMWNumberTest, StripsOnlyTheFirstTagLine) {
    const DeleteCase& c = GetParam();
    EXPECT_EQ(DeleteMWNumber(String::UTF8(c.notes)).to_utf8(), c.left);
}

// A tag line starts the text or follows a line feed or return, and is "MW", digits and a line
// feed. Its number is above zero and fits 64 bits: one more than the largest stays as text. A line
// that fails does not end the search, so "MW0\nMW5\n" loses its second line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteMWNumberTest,
    testing::Values(
        DeleteCase{"AtStart", "MW42\nnotes", "notes"},
        DeleteCase{"AfterLineFeed", "a\nMW42\nb", "a\nb"},
        DeleteCase{"AfterReturn", "a\rMW42\nb", "a\rb"},
        DeleteCase{"OnlyTheFirst", "MW1\nMW2\n", "MW2\n"},
        DeleteCase{"LargestNumber", "MW18446744073709551615\n", ""},
        DeleteCase{"WordInText", "Order part MW2000 today", "Order part MW2000 today"},
        DeleteCase{"WordAtLineStart", "MW2000 arrives\n", "MW2000 arrives\n"},
        DeleteCase{"InsideAWord", "xMW42\n", "xMW42\n"}, DeleteCase{"NoLineFeed", "MW42", "MW42"},
        DeleteCase{"LettersAfterDigits", "MW42a\n", "MW42a\n"},
        DeleteCase{"Zero", "MW0\nx", "MW0\nx"}, DeleteCase{"ZeroThenTag", "MW0\nMW5\n", "MW0\n"},
        DeleteCase{"Overflow", "MW18446744073709551616\nx", "MW18446744073709551616\nx"},
        DeleteCase{"LowerCase", "mw42\n", "mw42\n"}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST(ScanMWNumber, GivesTheNumberAndTheTagLine) {
    const std::u16string text = u"a\nMW123\nb";
    const UniChar* begin = reinterpret_cast<const UniChar*>(text.data());
    const UniChar* end = begin + text.size();
    const UniChar* tagStart = nullptr;
    const UniChar* tagEnd = nullptr;
    EXPECT_EQ(ScanMWNumber(begin, end, tagStart, tagEnd), 123U);
    // The tag is the half-open range from 2 to 8: "MW123" and its line feed, six units. The end
    // therefore points at "b".
    EXPECT_EQ(tagStart - begin, 2);
    EXPECT_EQ(tagEnd - begin, 8);
    // An empty range may be given as null pointers. Zero means that no tag was found, which is
    // unambiguous because "MW0" is not a tag.
    EXPECT_EQ(ScanMWNumber(nullptr, nullptr, tagStart, tagEnd), 0U);
}

} // namespace
