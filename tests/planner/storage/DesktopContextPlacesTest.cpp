// Places, completions and the selection in the desktop data set's slot
// stream.
#include "Engine/ByteIOStream.h"
#include "Engine/CompletionRecord.h"
#include "Engine/CompletionsByModStampEnumerator.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using MacFramework::String;
using Bytes = std::vector<unsigned char>;

// The returned bytes are a copy of the whole slot stream, which a test can compare with another
// data set's or patch before reading it.
Bytes Write(DesktopContext& context) {
    VectorOutputStream output;
    context.Write(output);
    return output.GetData();
}

// Reads into a new data set, so that nothing a test finds in it can be left over from the one that
// wrote the bytes.
std::unique_ptr<DesktopContext> Read(const Bytes& bytes) {
    auto context = std::make_unique<DesktopContext>(false);
    ByteInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    context->Read(input);
    return context;
}

// Where the payload of the data set's first slot with the tag begins.
std::size_t FindSlot(const Bytes& bytes, std::uint32_t tag) {
    std::size_t position = 0;
    // A slot is a four-byte tag and a four-byte length, both high byte first, then the payload.
    // Fewer than eight bytes left, as with the four zero bytes that close a stream, end the
    // search.
    while (position + 8 <= bytes.size()) {
        const std::uint32_t found = std::uint32_t(bytes[position]) << 24 |
                                    std::uint32_t(bytes[position + 1]) << 16 |
                                    std::uint32_t(bytes[position + 2]) << 8 | bytes[position + 3];
        const std::uint32_t length = std::uint32_t(bytes[position + 4]) << 24 |
                                     std::uint32_t(bytes[position + 5]) << 16 |
                                     std::uint32_t(bytes[position + 6]) << 8 | bytes[position + 7];
        if (found == tag) {
            return position + 8;
        }
        // Steps over header and payload together: a slot at 0 with a length of 24 puts the next at
        // 32. Slots nested in a payload are therefore not found.
        position += 8 + length;
    }
    ADD_FAILURE() << "no slot " << tag;
    return 0;
}

class DesktopContextPlacesTest : public ::testing::Test {
protected:
    // The tests take the IDs from the handles, as each record is created with 0 for its ID.
    DesktopContextPlacesTest() {
        mContext.IncrementCurrentModificationStamp();
        mTask = mContext.CreateBlankWish(0);
        mHome = mContext.CreatePlace(String::UTF8("Home"), 0);
        mShop = mContext.CreatePlace(String::UTF8("Shop"), 0);
        mHome->AddIncludedPlace(mShop.GetPlaceID());
        mContext.AddAnnotation(mHome.Get(), 31);
    }

    // Declared before the data set, so the clock already stands when the constructor makes its
    // records. The handles come last and are released before the data set goes.
    FixedClock mClock{Time(1440 * 150000 + 600)};
    DesktopContext mContext{false};
    Wish mTask;
    Place mHome;
    Place mShop;
};

TEST_F(DesktopContextPlacesTest, PlacesCompletionsAndSelectionRoundTrip) {
    mContext.CreateCompletion(mContext.GetCurrentModificationStamp(), mTask.GetWishID());
    // Sets the two completions five apart, so that the most recent one can be told from the first.
    mClock.Advance(5);
    mContext.CreateCompletion(mContext.GetCurrentModificationStamp(), mTask.GetWishID());
    mShop->Archive(mHome.GetPlaceID());
    mContext.Select(mHome);
    const Bytes bytes = Write(mContext);

    auto copy = Read(bytes);
    // Equal bytes show that reading lost nothing that writing puts out. The checks below look at
    // the records themselves.
    EXPECT_EQ(Bytes(bytes), Write(*copy));
    EXPECT_EQ(1, copy->CountExistingPlaces());
    EXPECT_EQ(mHome.GetPlaceID(), copy->GetSelectedPlace().GetPlaceID());
    EXPECT_EQ(kRecordArchived, copy->FindPlace(mShop.GetPlaceID())->GetRecordExistence());
    EXPECT_TRUE(copy->FindPlaceAnnotation(mHome.GetPlaceID(), 31));
    // Stamp 0 lies before both completions, so neither is held back.
    auto completions = copy->NewCompletionsAfterEnumerator(0);
    int count = 0;
    for (; completions->IsValid(); completions->Next()) {
        EXPECT_EQ(mTask.GetWishID(), completions->GetCompletion()->GetWishID());
        ++count;
    }
    EXPECT_EQ(2, count);
    // The clock has stood still since the second completion, so this also shows that the later one
    // was found.
    EXPECT_EQ(mClock.Get(), copy->FindMostRecentCompletion(mTask.GetWishID())->GetTime());
}

TEST_F(DesktopContextPlacesTest, ASelectionOfARecordThatIsGoneIsNotRestored) {
    mContext.Select(mShop);
    mShop->Archive(0);
    // Here the shop is archived before the data set is written; the patched bytes below put the
    // question to the reader alone.
    EXPECT_TRUE(Read(Write(mContext))->GetSelection().IsEmpty());

    // 0 and 1 stand for anywhere and any open place, not for records.
    mContext.Select(mHome);
    Bytes bytes = Write(mContext);
    const std::size_t selection = FindSlot(bytes, 'CXse');
    // The payload is three eight-byte IDs: task, place, appointment. Bytes 8 to 15 are the place;
    // clearing them and setting the last, lowest byte to 1 makes the ID 1.
    std::fill(bytes.begin() + selection + 8, bytes.begin() + selection + 16, 0);
    bytes[selection + 15] = 1;
    EXPECT_TRUE(Read(bytes)->GetSelection().IsEmpty());
}

TEST_F(DesktopContextPlacesTest, TheSelectedOccurrenceComesBackAtItsStart) {
    Context::Appointment meeting =
        mContext.CreateAppointment(mTask.GetWishID(), Time(1440 * 150001), false, 0);
    // Selects a time 2880 after the start. The slot holds three IDs and no time, so the copy can
    // only come back to the appointment's own start.
    mContext.Select(meeting, Time(1440 * 150003), false);
    auto copy = Read(Write(mContext));
    const Selection& selection = copy->GetSelection();
    ASSERT_TRUE(selection.GetAppointment());
    EXPECT_EQ(meeting->GetAppointmentID(), selection.GetAppointment()->GetAppointmentID());
    EXPECT_EQ(meeting->GetEffectiveStartTime(), selection.GetTime());
}

} // namespace
