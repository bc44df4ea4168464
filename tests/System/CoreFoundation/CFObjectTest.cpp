// Ownership, collections, descriptions and percent escapes.
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

// Retain counts, copied bytes, printed descriptions and escaped strings are checked against exact
// values. The array test follows one string's count through nested scopes, so its steps depend on
// their order; the other tests stand alone.
TEST(CFObjects, ArraysRetainTheirValuesAndReleaseThemOnce) {
    Owned<CFStringRef> value(MakeString(u"element"));
    {
        const void* values[] = {value.get(), value.get()};
        Owned<CFArrayRef> array(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks));
        // One reference is held by value and one by each of the two slots, though both hold the
        // same object.
        EXPECT_EQ(CFGetRetainCount(value), 3);
        Owned<CFMutableArrayRef> copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFArrayAppendArray(copy, array, CFRangeMake(0, 2));
        // Appends the array to itself. The two elements it had before the call are added once,
        // giving 4, and the string's count goes from 5 to 7.
        CFArrayAppendArray(copy, copy, CFRangeMake(0, 2));
        EXPECT_EQ(CFArrayGetCount(copy), 4);
        EXPECT_EQ(CFGetRetainCount(value), 7);
        EXPECT_TRUE(CFArrayContainsValue(copy, CFRangeMake(0, 4), CFSTR("element")));
        // Valid indexes are 0 to 3; one past either end gives null.
        EXPECT_EQ(CFArrayGetValueAtIndex(copy, 4), nullptr);
        EXPECT_EQ(CFArrayGetValueAtIndex(copy, -1), nullptr);
        CFArrayRemoveAllValues(copy);
        EXPECT_EQ(CFGetRetainCount(value), 3);
    }
    EXPECT_EQ(CFGetRetainCount(value), 1);

    int plain = 5;
    const void* pointers[] = {&plain};
    // Without callbacks the array stores bare pointers. It has to, as the address of an int cannot
    // be retained.
    Owned<CFArrayRef> unretained(CFArrayCreate(nullptr, pointers, 1, nullptr));
    EXPECT_EQ(CFArrayGetValueAtIndex(unretained, 0), &plain);
}

TEST(CFObjects, DataCopiesItsBytes) {
    UInt8 bytes[] = {1, 2, 0xFF};
    Owned<CFDataRef> data(CFDataCreate(nullptr, bytes, 3));
    bytes[0] = 9;
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 1);
    Owned<CFMutableDataRef> grown(CFDataCreateMutable(nullptr, 0));
    CFDataAppendBytes(grown, CFDataGetBytePtr(data), CFDataGetLength(data));
    // Growing from 3 to 4 bytes fills the new one with zero.
    CFDataSetLength(grown, 4);
    EXPECT_EQ(CFDataGetLength(grown), 4);
    EXPECT_EQ(CFDataGetBytePtr(grown)[3], 0);
    Owned<CFStringRef> description(CFCopyDescription(grown));
    EXPECT_EQ(UnitsOf(description), u"<0102ff00>");
}

TEST(CFObjects, DescriptionsAreWhatPercentAtPrints) {
    double half = 0.5;
    Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
    const void* values[] = {CFSTR("a"), number.get(), kCFBooleanTrue, kCFNull};
    Owned<CFArrayRef> array(CFArrayCreate(nullptr, values, 4, &kCFTypeArrayCallBacks));
    Owned<CFStringRef> text(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), array.get()));
    EXPECT_EQ(UnitsOf(text), u"(\n    a,\n    0.5,\n    true,\n    <null>\n)");
}

TEST(CFURL, PercentEscapesForWhatURLsDoNotAllow) {
    Owned<CFStringRef> text(MakeString(u"a b/\u00e9?x=1&y=%#\U0001F600\"<>"));
    Owned<CFStringRef> escaped(CFURLCreateStringByAddingPercentEscapes(
        nullptr, text, nullptr, nullptr, kCFStringEncodingUTF8));
    EXPECT_EQ(UnitsOf(escaped), u"a%20b/%C3%A9?x=1&y=%#%F0%9F%98%80%22%3C%3E");
    // The third argument lists characters to leave alone, the fourth characters to escape although
    // they are legal: the space stays, while / becomes %2F and & becomes %26.
    Owned<CFStringRef> chosen(CFURLCreateStringByAddingPercentEscapes(
        nullptr, text, CFSTR(" "), CFSTR("/&"), kCFStringEncodingUTF8));
    EXPECT_EQ(UnitsOf(chosen), u"a b%2F%C3%A9?x=1%26y=%#%F0%9F%98%80%22%3C%3E");
    // Half a surrogate pair has no UTF-8 form, so there is nothing to escape.
    Owned<CFStringRef> lone(MakeString(u"\xD800"));
    EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes(nullptr, lone, nullptr, nullptr,
                                                      kCFStringEncodingUTF8),
              nullptr);
}
