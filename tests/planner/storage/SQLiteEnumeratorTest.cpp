// The SQLite data set's walks: orders by stored (signed) identifier,
// resuming after an appointment, annotations apart from live records,
// completions after a stamp and places by name.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/CompletionRecord.h"
#include "Engine/CompletionsByModStampEnumerator.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Platform/ErrorCodeException.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test works on one open SQLiteContext over a new file, fills it through the Create calls and
// compares what the enumerators yield. Identifiers and stamps are unsigned in the code but signed
// in the file, so several values are chosen with the top bit set, where the two orders differ.
class SQLiteEnumeratorTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        mContext = std::make_unique<SQLiteContext>(PathOf("walks.mwsql").c_str(), false);
    }
    // The context is destroyed first, so the database is closed before the base class cleans up.
    void TearDown() override {
        mContext.reset();
        SQLiteDocumentFixture::TearDown();
    }
    std::unique_ptr<SQLiteContext> mContext;
};

TEST_F(SQLiteEnumeratorTest, AppointmentsWalkInStoredOrderAndResume) {
    constexpr AppointmentID kTop = 0x8000000000000003ull;
    // The three share one time and are created out of order, so neither time nor creation can
    // produce the expected sequence.
    for (AppointmentID id : {AppointmentID{5}, kTop, AppointmentID{2}}) {
        mContext->CreateAppointment(1, Time(1000000), true, id);
    }
    std::vector<AppointmentID> walked;
    // Zero means from the start, not after identifier 0: kTop is stored as -9223372036854775805,
    // below zero, and is still walked, ahead of 2 and 5.
    for (auto all = mContext->AllAppointmentsAfter(0); all->IsValid(); all->Next()) {
        walked.push_back(all->GetAppointment()->GetAppointmentID());
    }
    EXPECT_EQ(walked, (std::vector<AppointmentID>{kTop, 2, 5}));
    EXPECT_FALSE(mContext->AllAppointmentsAfter(5)->IsValid());
    auto rest = mContext->AllAppointmentsAfter(kTop);
    ASSERT_TRUE(rest->IsValid());
    EXPECT_EQ(rest->GetAppointment()->GetAppointmentID(), 2u);
}

TEST_F(SQLiteEnumeratorTest, AnnotationsAndLivePlacesAreWalkedApart) {
    const Place office = mContext->CreatePlace(MacFramework::String::UTF8("office"), 7);
    const Place bank = mContext->CreatePlace(MacFramework::String::UTF8("Bank"), 8);
    mContext->AddAnnotation(office.Get(), 100);
    mContext->AddAnnotation(office.Get(), 200);
    std::vector<ContextID> partners;
    for (auto all = mContext->AllPlaceAnnotations(); all->IsValid(); all->Next()) {
        partners.push_back(all->GetPlace()->GetContextID());
    }
    // Sorted because the order of annotations is not part of what is checked.
    std::sort(partners.begin(), partners.end());
    EXPECT_EQ(partners, (std::vector<ContextID>{100, 200}));
    std::vector<PlaceID> live;
    for (auto all = mContext->AllPlaces(); all->IsValid(); all->Next()) {
        live.push_back(all->GetPlace()->GetPlaceID());
    }
    EXPECT_EQ(live, (std::vector<PlaceID>{7, 8}));
    std::vector<std::string> names;
    for (auto all = mContext->AllExistingPlacesByName(); all->IsValid(); all->Next()) {
        names.push_back(all->GetPlace()->GetName().to_utf8());
    }
    // Name order reverses identifier order here, since office is 7 and Bank is 8.
    EXPECT_EQ(names, (std::vector<std::string>{"Bank", "office"}));
    // The search by name ignores letter case and returns the same object that CreatePlace gave.
    EXPECT_EQ(mContext->FindPlace(MacFramework::String::UTF8("OFFICE")).Get(), office.Get());
    EXPECT_THROW(mContext->AlphabeticIndexOf(999), ErrorCodeException);
}

TEST_F(SQLiteEnumeratorTest, CompletionsAfterAStampAreNewObjects) {
    const auto early = mContext->CreateCompletion(3, 1);
    const auto late = mContext->CreateCompletion(9u, 1);
    auto after = mContext->NewCompletionsAfterEnumerator(3);
    ASSERT_TRUE(after->IsValid());
    EXPECT_EQ(after->GetCompletion()->GetStamp(), 9u);
    // Unlike a task looked up by identifier, a completion from this walk is a separate object, so
    // callers cannot compare it by address with one they already hold.
    EXPECT_NE(after->GetCompletion(), late.Get());
    after->Next();
    EXPECT_FALSE(after->IsValid());
}

// Stamps past 2^31 are stored as negative patterns and still order as the
// unsigned stamps they are.
TEST_F(SQLiteEnumeratorTest, CompletionsAfterAStampOrderStampsAsUnsigned) {
    // As a signed 32-bit value this is -2147483643, and 0xFFFFFFFF is -1. A plain signed
    // comparison after stamp 3 would find 7 and miss both.
    const std::uint32_t high = 0x80000005u;
    mContext->CreateCompletion(7, 1);
    mContext->CreateCompletion(high, 1);
    mContext->CreateCompletion(0xFFFFFFFFu, 1);
    const auto stampsAfter = [&](std::uint32_t stamp) {
        std::vector<std::uint32_t> stamps;
        for (auto after = mContext->NewCompletionsAfterEnumerator(stamp); after->IsValid();
             after->Next()) {
            stamps.push_back(after->GetCompletion()->GetStamp());
        }
        // Sorting makes this a check of which stamps are returned, not of their order.
        std::sort(stamps.begin(), stamps.end());
        return stamps;
    };
    EXPECT_EQ(stampsAfter(3), (std::vector<std::uint32_t>{7, high, 0xFFFFFFFFu}));
    EXPECT_EQ(stampsAfter(7), (std::vector<std::uint32_t>{high, 0xFFFFFFFFu}));
    // The bound itself is now past 2^31. A signed comparison would wrongly add 7, which is greater
    // than any negative number.
    EXPECT_EQ(stampsAfter(high - 1), (std::vector<std::uint32_t>{high, 0xFFFFFFFFu}));
    EXPECT_EQ(stampsAfter(high), (std::vector<std::uint32_t>{0xFFFFFFFFu}));
    // Nothing follows the largest stamp, though its stored form, -1, is below 7.
    EXPECT_EQ(stampsAfter(0xFFFFFFFFu), (std::vector<std::uint32_t>{}));
}

} // namespace
