// The per-document preferences: stamped setters, the calendar filter's
// broadcasts and the two slots.
#include "Engine/MerrowPrefs.h"
#include "Engine/ByteIOStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/CFData.h"

#include <gtest/gtest.h>

namespace {
class PrefsRecorder : public MerrowPrefsMonitor {
public:
    explicit PrefsRecorder(FocusedChannel<MerrowPrefsMonitor>& channel)
        : MerrowPrefsMonitor(channel) {}
    std::string mHeard;
    void CalendarFilterChanged() override { mHeard += "Calendar "; }
    void ToDoListPlaceIDChanged() override { mHeard += "ToDo "; }
    void IncludeClosedPlacesChanged() override { mHeard += "Closed "; }
};

std::vector<unsigned char> WritePrefs(MerrowPrefs& prefs) {
    VectorOutputStream stream;
    prefs.Write(stream);
    return stream.GetData();
}

void ReadPrefs(MerrowPrefs& prefs, const std::vector<unsigned char>& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    prefs.Read(stream);
}

// The object with the named slot's payload cut to length.
std::vector<unsigned char> CutSlot(const std::vector<unsigned char>& bytes, std::uint32_t tag,
                                   std::uint32_t length) {
    std::vector<unsigned char> result;
    std::size_t at = 0;
    auto u32 = [&](std::size_t i) {
        return std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 |
               std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
    };
    while (u32(at) != 0) {
        const std::uint32_t slotTag = u32(at);
        const std::uint32_t slotLength = u32(at + 4);
        const std::uint32_t kept = slotTag == tag ? length : slotLength;
        VectorOutputStream header;
        header << slotTag << kept;
        result.insert(result.end(), header.GetData().begin(), header.GetData().end());
        result.insert(result.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + kept);
        at += 8 + slotLength;
    }
    result.insert(result.end(), 4, 0);
    return result;
}
} // namespace

TEST(MerrowPrefs, Defaults) {
    MerrowPrefs prefs;
    EXPECT_EQ(prefs.GetRebalanceWeight(), 0.5);
    EXPECT_EQ(prefs.GetCreditHalfLife(), 20160);
    EXPECT_EQ(prefs.GetPurgeHorizon(), 43200);
    EXPECT_EQ(prefs.GetDefaultImportance(), 1.0);
    EXPECT_EQ(prefs.GetDefaultAppointmentStartTime(), 540);
    EXPECT_EQ(prefs.GetDefaultAppointmentDuration(), 60);
    EXPECT_EQ(prefs.GetCalendarPlaceFilter(), kPlaceAnyOpen);
    EXPECT_EQ(prefs.mReminderPlace, kPlaceAnyOpen);
    EXPECT_TRUE(prefs.mQuietHoursOn);
}

TEST(MerrowPrefs, StampedSettingKeepsItsStampForAnUnchangedValue) {
    MerrowPrefs prefs;
    prefs.SetCreditHalfLife(1000, 3);
    prefs.SetCreditHalfLife(1000, 9);
    EXPECT_EQ(prefs.GetCreditHalfLifeStamp(), 3u);
    prefs.SetRebalanceWeight(0.5, 4);
    EXPECT_EQ(prefs.GetRebalanceWeightStamp(), 0u);
    prefs.SetDefaultAppointmentDuration(90, 5);
    EXPECT_EQ(prefs.GetDefaultAppointmentDurationStamp(), 5u);
}

TEST(MerrowPrefs, CalendarFilterBroadcasts) {
    MerrowPrefs prefs;
    PrefsRecorder recorder(prefs.GetPrefsChannel());
    prefs.SetIsCalendarFiltered(true);
    EXPECT_EQ(recorder.mHeard, "");
    prefs.SetIsCalendarFiltered(false);
    prefs.SetCalendarPlaceFilter(5);
    EXPECT_EQ(recorder.mHeard, "");
    EXPECT_EQ(prefs.GetEffectiveCalendarPlaceFilter(), kPlaceAnyOpen);
    prefs.SetCalendarWishFilter(7);
    prefs.SetIsCalendarFiltered(true);
    EXPECT_EQ(recorder.mHeard, "Calendar ");
    EXPECT_EQ(prefs.GetEffectiveCalendarWishFilter(), 7u);
    EXPECT_EQ(prefs.GetEffectiveCalendarPlaceFilter(), 5u);
    prefs.SetCalendarWishFilter(8);
    prefs.SetToDoListPlaceID(3);
    prefs.SetToDoListPlaceID(3);
    prefs.SetIncludeClosedPlaces(true);
    EXPECT_EQ(recorder.mHeard, "Calendar Calendar ToDo Closed ");
}

TEST(MerrowPrefs, SlotsRoundTrip) {
    MerrowPrefs prefs;
    prefs.SetRebalanceWeight(0.3, 2);
    prefs.SetCreditHalfLife(100, 3);
    prefs.SetDefaultAppointmentStartTime(480, 4);
    prefs.SetDefaultAppointmentDuration(30, 5);
    prefs.SetIncludeClosedPlaces(true);
    prefs.mRemindersOn = true;
    const unsigned char alias[] = {1, 2, 3, 4};
    prefs.mSoundAlias = VantPlatform::FileSystemAlias(Vantrell::CFData(alias, 4));
    prefs.mLastReminderDisplay = Time(123);
    prefs.mReminderWindowOpen = true;
    prefs.mLastSound = Time(456);
    const std::vector<unsigned char> bytes = WritePrefs(prefs);

    MerrowPrefs read;
    ReadPrefs(read, bytes);
    EXPECT_EQ(WritePrefs(read), bytes);
    EXPECT_EQ(read.GetDefaultAppointmentDurationStamp(), 5u);
    EXPECT_TRUE(CFEqual(read.mSoundAlias.AsCFData(), prefs.mSoundAlias.AsCFData()));
    EXPECT_EQ(read.mLastSound, Time(456));
    // Calendar filters and the To Do list place are not in the slots.
    prefs.SetToDoListPlaceID(9);
    EXPECT_EQ(WritePrefs(prefs), bytes);
}

TEST(MerrowPrefs, ShortSlotsKeepTheFieldsTheyLack) {
    MerrowPrefs prefs;
    prefs.SetDefaultAppointmentStartTime(480, 4);
    prefs.mReminderWindowOpen = true;
    prefs.mSpareFlag = true;
    prefs.mLastSound = Time(456);
    const std::vector<unsigned char> bytes = WritePrefs(prefs);

    MerrowPrefs read;
    read.SetDefaultAppointmentDuration(15, 8);
    // 'MWda' without its two stamps; 'MWal' ending after the last display.
    std::vector<unsigned char> cut = CutSlot(bytes, 'MWda', 47);
    cut = CutSlot(cut, 'MWal', 3 + 20 + 8 + 8 + 4 + 1 + 4);
    ReadPrefs(read, cut);
    EXPECT_EQ(read.GetDefaultAppointmentStartTime(), 480);
    EXPECT_EQ(read.GetDefaultAppointmentStartTimeStamp(), 0u);
    EXPECT_EQ(read.GetDefaultAppointmentDurationStamp(), 8u);
    EXPECT_FALSE(read.mReminderWindowOpen);
    EXPECT_FALSE(read.mSpareFlag);
    EXPECT_EQ(read.mLastSound, Time());

    // A sound flag of 0 carries no alias; a slot too short for its fields
    // is refused.
    EXPECT_FALSE(prefs.mSoundAlias.HasAlias());
    EXPECT_THROW(ReadPrefs(read, CutSlot(bytes, 'MWda', 20)), StorableObject::DataFormatError);
}
