// The retained CoreFoundation reference and the wrappers that hold one:
// every copy retains, every move steals, and each retain is given back (the
// leak checker sees any that is not).
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/CFData.h"
#include "Platform/Locale.h"
#include "Platform/Number.h"
#include "Platform/NumericFormat.h"
#include "Platform/String.h"
#include "Platform/TimeZone.h"
#include "Platform/URL.h"

#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

using StringRef = RetainedCFTypeRef<CFStringRef>;

// Two strings that the test owns one reference to each.
class RetainedReferences : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(CFGetRetainCount(mFirst), 1);
        EXPECT_EQ(CFGetRetainCount(mSecond), 1);
        CFRelease(mFirst);
        CFRelease(mSecond);
    }

    CFStringRef mFirst = CFStringCreateWithCString(nullptr, "first", kCFStringEncodingUTF8);
    CFStringRef mSecond = CFStringCreateWithCString(nullptr, "second", kCFStringEncodingUTF8);
};

TEST_F(RetainedReferences, CopiesRetainAndMovesSteal) {
    StringRef a = StringRef::Retain(mFirst);
    EXPECT_EQ(CFGetRetainCount(mFirst), 2);

    const StringRef copy(a);
    EXPECT_EQ(copy.Get(), mFirst);
    EXPECT_EQ(CFGetRetainCount(mFirst), 3);

    StringRef moved(std::move(a));
    EXPECT_EQ(moved.Get(), mFirst);
    EXPECT_FALSE(a); // NOLINT(bugprone-use-after-move): a moved-from holder is empty
    EXPECT_EQ(CFGetRetainCount(mFirst), 3);

    EXPECT_FALSE(StringRef::Retain(nullptr));
    EXPECT_FALSE(StringRef());
}

TEST_F(RetainedReferences, AssignmentRetainsTheNewBeforeReleasingTheOld) {
    StringRef a = StringRef::Retain(mFirst);
    StringRef b = StringRef::Retain(mSecond);
    const StringRef& sameA = a;
    a = sameA;
    EXPECT_EQ(CFGetRetainCount(mFirst), 2);

    a = b;
    EXPECT_EQ(a.Get(), mSecond);
    EXPECT_EQ(CFGetRetainCount(mFirst), 1);
    EXPECT_EQ(CFGetRetainCount(mSecond), 3);

    // The holder's own reference is the last one but the test's: assigning
    // another holder of the same object must not free it on the way.
    StringRef c = StringRef::Retain(mSecond);
    a = c;
    EXPECT_EQ(CFGetRetainCount(mSecond), 4);

    a = StringRef();
    EXPECT_FALSE(a);
    EXPECT_EQ(CFGetRetainCount(mSecond), 3);
}

TEST_F(RetainedReferences, MoveAssignmentReleasesTheOldAndSurvivesSelfMove) {
    StringRef a = StringRef::Retain(mFirst);
    StringRef b = StringRef::Retain(mSecond);
    a = std::move(b);
    EXPECT_EQ(a.Get(), mSecond);
    EXPECT_FALSE(b); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(CFGetRetainCount(mFirst), 1);
    EXPECT_EQ(CFGetRetainCount(mSecond), 2);

    StringRef& sameA = a;
    a = std::move(sameA);
    EXPECT_EQ(a.Get(), mSecond);
    EXPECT_EQ(CFGetRetainCount(mSecond), 2);

    // Two holders of one object, each with its own retain.
    StringRef c = StringRef::Retain(mSecond);
    a = std::move(c);
    EXPECT_EQ(CFGetRetainCount(mSecond), 2);
}

TEST_F(RetainedReferences, ResetAdoptsAndReleaseGivesUp) {
    StringRef a = StringRef::Retain(mFirst);
    a.Reset(static_cast<CFStringRef>(CFRetain(mSecond)));
    EXPECT_EQ(CFGetRetainCount(mFirst), 1);
    EXPECT_EQ(CFGetRetainCount(mSecond), 2);

    // The same object again: the caller's retain passes to the holder.
    a.Reset(static_cast<CFStringRef>(CFRetain(mSecond)));
    EXPECT_EQ(CFGetRetainCount(mSecond), 2);

    CFStringRef owned = a.Release();
    EXPECT_EQ(owned, mSecond);
    EXPECT_FALSE(a);
    EXPECT_EQ(CFGetRetainCount(mSecond), 2);
    CFRelease(owned);

    a.Reset();
    EXPECT_FALSE(a);
}

// Copies of a wrapper share its object; each copy's retain is given back,
// and a moved wrapper hands its reference over without retaining.
template <typename Wrapper, typename Ref>
void ExpectSharedAndBalanced(const Wrapper& wrapper) {
    const auto object = static_cast<Ref>(wrapper);
    ASSERT_NE(object, nullptr);
    const CFIndex count = CFGetRetainCount(object);
    {
        Wrapper copy = wrapper;
        EXPECT_EQ(static_cast<Ref>(copy), object);
        EXPECT_EQ(CFGetRetainCount(object), count + 1);
        Wrapper assigned = wrapper;
        assigned = copy;
        EXPECT_EQ(CFGetRetainCount(object), count + 2);
        Wrapper moved = std::move(copy);
        EXPECT_EQ(CFGetRetainCount(object), count + 2);
    }
    EXPECT_EQ(CFGetRetainCount(object), count);
}

TEST(RetainedCFTypeRef, WrappersShareAndGiveBackTheirReference) {
    ExpectSharedAndBalanced<MacFramework::Number, CFNumberRef>(
        MacFramework::Number(std::int32_t{7}));
    ExpectSharedAndBalanced<MacFramework::NumericFormat, CFNumberFormatterRef>(
        MacFramework::NumericFormat(CFSTR("0.00")));
    ExpectSharedAndBalanced<Vantrell::CFLocale::Locale, CFLocaleRef>(Vantrell::CFLocale::Locale());
    ExpectSharedAndBalanced<Vantrell::CFData, CFDataRef>(Vantrell::CFData("ab", 2));
    ExpectSharedAndBalanced<Vantrell::TimeZone, CFTimeZoneRef>(Vantrell::TimeZone::GMT());
    ExpectSharedAndBalanced<MacFramework::URL, CFURLRef>(MacFramework::URL("file:///tmp/x"));
}

} // namespace
