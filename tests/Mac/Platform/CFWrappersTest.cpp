// The owned CoreFoundation arrays, data, dates and time zones: typed reads,
// ownership and sharing.
#include "Platform/CFArray.h"
#include "Platform/CFData.h"
#include "Platform/CFDate.h"
#include "Platform/String.h"
#include "Platform/TimeZone.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <limits>

using MacFramework::String;
using Vantrell::CFArray;
using Vantrell::CFData;
using Vantrell::CFDate;
using Vantrell::CFMutableArray;
using Vantrell::CFMutableData;
using Vantrell::TimeZone;

namespace {
// An array of a string, a 32-bit number, a date, data, kCFNull and a number
// too large for 32 bits, in that order.
CFArray MixedArray() {
    // These callbacks make the array retain each value as it is appended and release it when the
    // array goes, so the creation references can be dropped below.
    CFMutableArrayRef raw = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    SInt32 small = -42;
    double large = 1e12;
    // The tests address these values by index, so a new one belongs at the end, and the counts of
    // 6 must then change too.
    CFTypeRef values[] = {
        CFSTR("text"),
        CFNumberCreate(nullptr, kCFNumberSInt32Type, &small),
        CFDateCreate(nullptr, 86400),
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("ab"), 2),
        kCFNull,
        CFNumberCreate(nullptr, kCFNumberDoubleType, &large),
    };
    for (CFTypeRef value : values) {
        CFArrayAppendValue(raw, value);
    }
    // Only the values at 1, 2, 3 and 5 come from Create functions and carry a reference to give
    // back. The CFSTR constant at 0 and kCFNull at 4 were not created here and must not be
    // released.
    for (int i : {1, 2, 3, 5}) {
        CFRelease(values[i]);
    }
    CFMutableArray mutableArray;
    // The wrapper has to hold the elements by itself after this assignment, because raw is
    // released next while the returned array lives on.
    mutableArray = raw;
    CFRelease(raw);
    return CFArray(mutableArray);
}
} // namespace

TEST(CFArray, TypedGettersAnswerFalseForWrongIndexOrType) {
    const CFArray array = MixedArray();
    ASSERT_EQ(CFArrayGetCount(array), 6);

    // The starting text occurs nowhere in the array, so a getter that writes to its output before
    // failing is caught.
    String text = String::UTF8("untouched");
    // Valid indexes run from 0 to 5; -1 and 6 are the nearest ones outside on either side.
    EXPECT_FALSE(array.Get(-1, text));
    EXPECT_FALSE(array.Get(6, text));
    EXPECT_FALSE(array.Get(1, text)); // a number
    EXPECT_FALSE(array.Get(4, text)); // kCFNull
    EXPECT_EQ(text, String::UTF8("untouched"));
    EXPECT_TRUE(array.Get(0, text));
    EXPECT_EQ(text, String::UTF8("text"));

    std::int32_t number = 7;
    EXPECT_FALSE(array.Get(0, number));
    EXPECT_FALSE(array.Get(6, number));
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(array.Get(1, number));
    EXPECT_EQ(number, -42);
    // 1e12 is far above the 32-bit maximum of about 2.1e9. The getter answers for the type alone,
    // so true does not promise an exact value, and the value is left unchecked here.
    EXPECT_TRUE(array.Get(5, number)); // a number, though it does not fit

    CFDate date;
    EXPECT_FALSE(array.Get(3, date));
    // A failed read leaves the default date in place, whose time is the smallest positive normal
    // double.
    EXPECT_EQ(CFDateGetAbsoluteTime(date), std::numeric_limits<double>::min());
    EXPECT_TRUE(array.Get(2, date));
    EXPECT_EQ(CFDateGetAbsoluteTime(date), 86400);
    // Compares pointers: the getter hands out the stored date object itself, not an equal copy.
    EXPECT_EQ(static_cast<CFDateRef>(date), CFArrayGetValueAtIndex(array, 2));

    CFData data;
    EXPECT_FALSE(array.Get(2, data));
    EXPECT_EQ(CFDataGetLength(data), 0);
    EXPECT_TRUE(array.Get(3, data));
    EXPECT_EQ(CFDataGetLength(data), 2);

    // The mutable wrapper has to follow the same rules. Here text already holds "text" from the
    // earlier read, so only the answers are checked.
    CFMutableArray mutableArray;
    mutableArray = array;
    EXPECT_FALSE(mutableArray.Get(1, text));
    EXPECT_FALSE(mutableArray.Get(-1, text));
    EXPECT_TRUE(mutableArray.Get(0, text));
}

TEST(CFArray, MadeFromStringsAndMutableArrays) {
    EXPECT_EQ(CFArrayGetCount(CFArray()), 0);
    CFArray one(CFSTR("one"));
    ASSERT_EQ(CFArrayGetCount(one), 1);
    // The cast selects the constructor that takes a string. A null string gives an empty array,
    // not an array with a null element.
    EXPECT_EQ(CFArrayGetCount(CFArray(static_cast<CFStringRef>(nullptr))), 0);

    CFMutableArray mutableArray;
    mutableArray = one;
    // The array now holds "one" at index 0 and 5 at index 1. The copy is taken before 6 is added,
    // so the counts part at 2 and 3.
    mutableArray.push_back(5);
    CFArray copy(mutableArray);
    mutableArray.push_back(6);
    EXPECT_EQ(CFArrayGetCount(copy), 2); // a copy, not the mutable array
    EXPECT_EQ(CFArrayGetCount(mutableArray), 3);
    std::int32_t number = 0;
    EXPECT_TRUE(copy.Get(1, number));
    EXPECT_EQ(number, 5);
    // An int is stored as a 32-bit CFNumber, the type the 32-bit getter reads back without loss.
    EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(copy, 1))),
              kCFNumberSInt32Type);
}

TEST(CFMutableArray, ReplacesContentsAndSearches) {
    CFMutableArray array;
    array = CFArray(CFSTR("a"));
    array = CFArray(CFSTR("b")); // replaces, does not append
    // Appending would have given a count of 2.
    ASSERT_EQ(CFArrayGetCount(array), 1);
    // Assigning the array its own elements keeps them.
    array = static_cast<CFArrayRef>(array);
    EXPECT_EQ(CFArrayGetCount(array), 1);

    // A different string object with equal text is found.
    CFStringRef b = CFStringCreateWithCString(nullptr, "b", kCFStringEncodingUTF8);
    EXPECT_TRUE(array.Contains(b));
    CFRelease(b);
    // "a" went away when the second assignment replaced the contents, and searching for null is
    // answered with false.
    EXPECT_FALSE(array.Contains(CFSTR("a")));
    EXPECT_FALSE(array.Contains(nullptr));

    // The cast picks the assignment from an array reference; a null one empties the wrapper and
    // leaves it usable.
    array = static_cast<CFArrayRef>(nullptr);
    EXPECT_EQ(CFArrayGetCount(array), 0);
}

TEST(CFWrappers, CopiesShareAndAssignmentRetains) {
    CFMutableArray first;
    CFMutableArray second = first;
    EXPECT_EQ(static_cast<CFArrayRef>(first), static_cast<CFArrayRef>(second));
    // One reference for each of the two wrappers; copying a wrapper does not copy the elements.
    EXPECT_EQ(CFGetRetainCount(first), 2);
    second.push_back(1); // shared: both see it
    EXPECT_EQ(CFArrayGetCount(first), 1);
    CFMutableArray third;
    // The assignment drops second's reference to the first array and adds one to third's, so the
    // counts become 1 and 2.
    second = third;
    EXPECT_EQ(CFGetRetainCount(first), 1);
    EXPECT_EQ(CFGetRetainCount(third), 2);
    const CFMutableArray& sameArray = second;
    second = sameArray; // self-assignment
    // Retain and release must balance: a missing release would show 3 here, a missing retain 1.
    EXPECT_EQ(CFGetRetainCount(third), 2);

    CFDataRef raw = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("x"), 1);
    {
        // The count goes from 1 for the creation reference to 2 for retained and 3 for copy, and
        // falls back to 1 when both leave the block.
        CFData retained = CFData::Retain(raw);
        EXPECT_EQ(CFGetRetainCount(raw), 2);
        CFData copy = retained;
        EXPECT_EQ(CFGetRetainCount(raw), 3);
    }
    EXPECT_EQ(CFGetRetainCount(raw), 1);
    CFRelease(raw);

    // The adopting constructor takes over the caller's reference.
    CFTimeZoneRef zone = CFTimeZoneCreateWithName(nullptr, CFSTR("Europe/Paris"), true);
    TimeZone adopted(zone);
    // Still 1, because no retain was added. The wrapper now owns that single reference, so the
    // test must not release zone itself.
    EXPECT_EQ(CFGetRetainCount(zone), 1);
}

TEST(CFData, CopiesTheBytes) {
    EXPECT_EQ(CFDataGetLength(CFData()), 0);
    unsigned char bytes[] = {1, 2, 3};
    CFData data(bytes, 3);
    // Changing the source buffer after construction shows whether the data object still depends on
    // it; the first byte must stay 1.
    bytes[0] = 9;
    ASSERT_EQ(CFDataGetLength(data), 3);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 1);

    // A default mutable data object starts empty and accepts appends directly: 3 + 3 bytes make 6.
    CFMutableData growing;
    CFDataAppendBytes(growing, bytes, 3);
    CFDataAppendBytes(growing, bytes, 3);
    EXPECT_EQ(CFDataGetLength(growing), 6);
}

TEST(CFDate, DefaultIsTheNeverInstant) {
    EXPECT_EQ(CFDateGetAbsoluteTime(CFDate()), 2.2250738585072014e-308);
    // The clock is read twice, so the two times differ slightly; two seconds of tolerance absorb
    // that.
    EXPECT_NEAR(CFDateGetAbsoluteTime(CFDate::Now()), CFAbsoluteTimeGetCurrent(), 2.0);
    CFDateRef raw = CFDateCreate(nullptr, 5);
    CFDate held = CFDate::Retain(raw);
    // The wrapper's own retain must keep the date alive past this release, or the read below would
    // use a freed object.
    CFRelease(raw);
    EXPECT_EQ(CFDateGetAbsoluteTime(held), 5);
}

TEST(TimeZone, NamedZones) {
    // CFTimeZoneGetName returns a string the caller does not own, hence Retain. Either name is
    // accepted for the zone.
    String gmt = String::Retain(CFTimeZoneGetName(TimeZone::GMT()));
    EXPECT_TRUE(gmt == String::UTF8("GMT") || gmt == String::UTF8("UTC"));
    // 1e9 seconds after the start of 2001 falls in 2032; the offset must be zero far from the
    // reference date too.
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(TimeZone::GMT(), 1e9), 0);
    CFTimeZoneRef system = CFTimeZoneCopySystem();
    EXPECT_TRUE(CFEqual(TimeZone::System(), system));
    // Expects that no other default zone is in force in the process, so a test that changes the
    // default has to put it back.
    EXPECT_TRUE(CFEqual(TimeZone::Default(), system));
    CFRelease(system);
}
