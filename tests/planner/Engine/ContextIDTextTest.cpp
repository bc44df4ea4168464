// The text form of ContextIDs: what reads, what is refused, and the round trip.
#include "Engine/ContextIDText.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Reads each text of a table into an ID or expects a particular error, then writes IDs out and
// reads them back, so that both directions are held to the same plain decimal form.
struct Case {
    const char* name;
    const char* text;
    std::optional<ContextID> value; // nothing: refused with type kVant, code 1
};

// Reading skips leading white space and stops at the first character after the digits, but needs
// at least one digit and takes no sign. The largest value is 2^64 - 1; one more must be refused,
// not wrapped round to 0.
const Case kCases[] = {
    {"zero", "0", 0},
    {"digits then words", "12345 and more", 12345},
    {"leading white space", " \t\n42", 42},
    {"leading zeros", "007", 7},
    {"largest value", "18446744073709551615", 18446744073709551615ull},
    {"one past the largest", "18446744073709551616", std::nullopt},
    {"far too many digits", "999999999999999999999999", std::nullopt},
    {"minus one", "-1", std::nullopt},
    {"plus sign", "+5", std::nullopt},
    {"empty", "", std::nullopt},
    {"only blanks", "   ", std::nullopt},
    {"letters", "abc", std::nullopt},
};

TEST(ContextIDText, ReadsDigitsAndRefusesTheRest) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MacFramework::String text = MacFramework::String::UTF8(c.text);
        if (c.value) {
            EXPECT_EQ(ContextIDFromString(text), *c.value);
        } else {
            try {
                ContextIDFromString(text);
                // Reached only if nothing was thrown. An exception of another type passes the
                // handler and fails the test as well.
                ADD_FAILURE() << "read without an error";
            } catch (const ErrorCodeException& e) {
                EXPECT_EQ(e.GetErrorType(), ErrorCodeException::kVant);
                EXPECT_EQ(e.GetErrorCode(), 1);
            }
        }
    }
}

TEST(ContextIDText, WritesPlainDigitsThatReadBack) {
    for (ContextID id : {ContextID{0}, ContextID{12345}, ~ContextID{0}}) {
        const MacFramework::String text = ContextIDAsString(id);
        EXPECT_EQ(text.to_utf8(), std::to_string(id));
        EXPECT_EQ(ContextIDFromString(text), id);
    }
    // A literal checks the largest value independently of std::to_string.
    EXPECT_EQ(ContextIDAsString(~ContextID{0}).to_utf8(), "18446744073709551615");
}

} // namespace
