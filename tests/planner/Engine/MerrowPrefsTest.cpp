// The per-document preferences: stamped setters, the calendar filter's
// broadcasts, the reminder settings' broadcasts and the two slots.
#include "Engine/MerrowPrefs.h"
#include "Engine/ByteIOStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/CFData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// The monitor joins the channel through its base class, and each callback appends one word, so a
// single string comparison checks which broadcasts came, how often and in what order.
class PrefsRecorder : public MerrowPrefsMonitor {
public:
    explicit PrefsRecorder(FocusedChannel<MerrowPrefsMonitor>& channel)
        : MerrowPrefsMonitor(channel) {}
    // Nothing clears this string, so each expectation lists everything heard since the recorder
    // was made. The trailing spaces keep repeated words apart.
    std::string mHeard;
    void CalendarFilterChanged() override { mHeard += "Calendar "; }
    void ToDoListPlaceIDChanged() override { mHeard += "ToDo "; }
    void IncludeClosedPlacesChanged() override { mHeard += "Closed "; }
    void ReminderSettingsChanged() override { mHeard += "Reminder "; }
};

// Gives the stored form of the preferences as bytes, which lets the tests compare two whole
// objects, or one object before and after a change, without a getter for each field.
std::vector<unsigned char> WritePrefs(MerrowPrefs& prefs) {
    VectorOutputStream stream;
    prefs.Write(stream);
    return stream.GetData();
}

// Reads into an object that already exists, so a test can set fields beforehand and see which ones
// the data leaves alone.
void ReadPrefs(MerrowPrefs& prefs, const std::vector<unsigned char>& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    prefs.Read(stream);
}

// The object with the named slot's payload cut to length.
std::vector<unsigned char> CutSlot(const std::vector<unsigned char>& bytes, std::uint32_t tag,
                                   std::uint32_t length) {
    // The data is a run of slots, each a four-byte tag, a four-byte payload length and the
    // payload, closed by a tag of zero. Slots with another tag are copied whole.
    std::vector<unsigned char> result;
    std::size_t at = 0;
    // Numbers are stored with the highest byte first: the bytes 0, 0, 0, 47 give 47. The casts
    // keep the shifts in unsigned arithmetic, also for a top byte of 128 or more.
    auto u32 = [&](std::size_t i) {
        return std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 |
               std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
    };
    // Only the zero tag ends the loop, so the input must be complete, as the output of WritePrefs
    // or of an earlier cut is.
    while (u32(at) != 0) {
        const std::uint32_t slotTag = u32(at);
        const std::uint32_t slotLength = u32(at + 4);
        // The requested length must not exceed the slot's own, or the copy below would run on into
        // the following slot.
        const std::uint32_t kept = slotTag == tag ? length : slotLength;
        // The header is written anew with the kept length, so the result is a well-formed object
        // with a shorter slot and not a truncated stream.
        VectorOutputStream header;
        header << slotTag << kept;
        result.insert(result.end(), header.GetData().begin(), header.GetData().end());
        result.insert(result.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + kept);
        // The step uses the original length, not the kept one. A payload of 10 bytes cut to 4 adds
        // 4 payload bytes to the result, but the reading position still moves 8 + 10 = 18.
        at += 8 + slotLength;
    }
    // The loop stops before copying the closing tag, so its four zero bytes are added here.
    result.insert(result.end(), 4, 0);
    return result;
}
} // namespace

// Other tests lean on these values: setting a weight of 0.5 counts as no change, and the quiet
// hours row further down has to start with false because the default is true.
TEST(MerrowPrefs, Defaults) {
    MerrowPrefs prefs;
    EXPECT_EQ(prefs.GetRebalanceWeight(), 0.5);
    EXPECT_EQ(prefs.GetCreditHalfLife(), 20160);
    EXPECT_EQ(prefs.GetPurgeHorizon(), 43200);
    EXPECT_EQ(prefs.GetDefaultImportance(), 1.0);
    EXPECT_EQ(prefs.GetDefaultAppointmentStartTime(), 540);
    EXPECT_EQ(prefs.GetDefaultAppointmentDuration(), 60);
    EXPECT_EQ(prefs.GetCalendarPlaceFilter(), kPlaceAnyOpen);
    EXPECT_EQ(prefs.GetReminderPlace(), kPlaceAnyOpen);
    EXPECT_TRUE(prefs.GetQuietHoursOn());
}

// A stamp is taken only together with a new value. The half-life becomes 1000 at stamp 3, and the
// same 1000 at stamp 9 leaves the 3 in place.
TEST(MerrowPrefs, StampedSettingKeepsItsStampForAnUnchangedValue) {
    MerrowPrefs prefs;
    prefs.SetCreditHalfLife(1000, 3);
    prefs.SetCreditHalfLife(1000, 9);
    EXPECT_EQ(prefs.GetCreditHalfLifeStamp(), 3u);
    // The weight is already 0.5 by default, so even this first call changes nothing and the stamp
    // stays 0.
    prefs.SetRebalanceWeight(0.5, 4);
    EXPECT_EQ(prefs.GetRebalanceWeightStamp(), 0u);
    prefs.SetDefaultAppointmentDuration(90, 5);
    EXPECT_EQ(prefs.GetDefaultAppointmentDurationStamp(), 5u);
}

TEST(MerrowPrefs, CalendarFilterBroadcasts) {
    MerrowPrefs prefs;
    PrefsRecorder recorder(prefs.GetPrefsChannel());
    // No place or task has been chosen yet, so switching the filter on leaves the effective filter
    // as it was and nobody is told.
    prefs.SetIsCalendarFiltered(true);
    EXPECT_EQ(recorder.mHeard, "");
    prefs.SetIsCalendarFiltered(false);
    // With the filter switched off the place is stored but has no effect: the effective place
    // remains any open one, and there is no broadcast.
    prefs.SetCalendarPlaceFilter(5);
    EXPECT_EQ(recorder.mHeard, "");
    EXPECT_EQ(prefs.GetEffectiveCalendarPlaceFilter(), kPlaceAnyOpen);
    prefs.SetCalendarWishFilter(7);
    // Both stored choices, place 5 and wish 7, take effect at this moment, and the two together
    // cause one broadcast.
    prefs.SetIsCalendarFiltered(true);
    EXPECT_EQ(recorder.mHeard, "Calendar ");
    EXPECT_EQ(prefs.GetEffectiveCalendarWishFilter(), 7u);
    EXPECT_EQ(prefs.GetEffectiveCalendarPlaceFilter(), 5u);
    // The filter is on now, so a changed choice is announced at once. Of the two identical To Do
    // calls that follow, only the first is heard.
    prefs.SetCalendarWishFilter(8);
    prefs.SetToDoListPlaceID(3);
    prefs.SetToDoListPlaceID(3);
    prefs.SetIncludeClosedPlaces(true);
    EXPECT_EQ(recorder.mHeard, "Calendar Calendar ToDo Closed ");
}

TEST(MerrowPrefs, EachReminderSetterBroadcastsOnlyAChange) {
    // The two records differ only in their last byte, so a comparison by length or by a leading
    // part would miss the change.
    const unsigned char aliasBytes[] = {1, 2, 3, 4};
    const unsigned char otherAliasBytes[] = {1, 2, 3, 5};
    const VantPlatform::FileSystemAlias alias(Vantrell::CFData(aliasBytes, 4));
    const VantPlatform::FileSystemAlias otherAlias(Vantrell::CFData(otherAliasBytes, 4));
    struct Row {
        const char* name;
        // Sets a value other than the default.
        std::function<void(MerrowPrefs&)> set;
        // Sets a second value, different from the first.
        std::function<void(MerrowPrefs&)> setOther;
    };
    // The first setter of each row has to move away from the default, or the first broadcast would
    // not come. A new reminder setting needs a row here with two such values.
    const Row rows[] = {
        {"RemindersOn", [](MerrowPrefs& p) { p.SetRemindersOn(true); },
         [](MerrowPrefs& p) { p.SetRemindersOn(false); }},
        {"QuietHoursOn", [](MerrowPrefs& p) { p.SetQuietHoursOn(false); },
         [](MerrowPrefs& p) { p.SetQuietHoursOn(true); }},
        {"PlaySound", [](MerrowPrefs& p) { p.SetPlaySound(false); },
         [](MerrowPrefs& p) { p.SetPlaySound(true); }},
        {"LookBack", [](MerrowPrefs& p) { p.SetLookBack(10); },
         [](MerrowPrefs& p) { p.SetLookBack(11); }},
        {"LookAhead", [](MerrowPrefs& p) { p.SetLookAhead(10); },
         [](MerrowPrefs& p) { p.SetLookAhead(11); }},
        {"RedisplayInterval", [](MerrowPrefs& p) { p.SetRedisplayInterval(10); },
         [](MerrowPrefs& p) { p.SetRedisplayInterval(11); }},
        {"NoSoundsBefore", [](MerrowPrefs& p) { p.SetNoSoundsBefore(10); },
         [](MerrowPrefs& p) { p.SetNoSoundsBefore(11); }},
        {"NoSoundsAfter", [](MerrowPrefs& p) { p.SetNoSoundsAfter(10); },
         [](MerrowPrefs& p) { p.SetNoSoundsAfter(11); }},
        {"MinimumReminderPriority", [](MerrowPrefs& p) { p.SetMinimumReminderPriority(0.75); },
         [](MerrowPrefs& p) { p.SetMinimumReminderPriority(0.25); }},
        {"ReminderPlace", [](MerrowPrefs& p) { p.SetReminderPlace(7); },
         [](MerrowPrefs& p) { p.SetReminderPlace(8); }},
        {"SoundRepeatInterval", [](MerrowPrefs& p) { p.SetSoundRepeatInterval(10); },
         [](MerrowPrefs& p) { p.SetSoundRepeatInterval(11); }},
        // Records compared by their bytes: neither names a file that exists,
        // so resolving them could not tell them apart.
        {"SoundAlias", [&](MerrowPrefs& p) { p.SetSoundAlias(alias); },
         [&](MerrowPrefs& p) { p.SetSoundAlias(otherAlias); }},
        {"LastReminderDisplay", [](MerrowPrefs& p) { p.SetLastReminderDisplay(Time(10)); },
         [](MerrowPrefs& p) { p.SetLastReminderDisplay(Time(11)); }},
        {"ReminderWindowOpen", [](MerrowPrefs& p) { p.SetReminderWindowOpen(true); },
         [](MerrowPrefs& p) { p.SetReminderWindowOpen(false); }},
        {"SpareFlag", [](MerrowPrefs& p) { p.SetSpareFlag(true); },
         [](MerrowPrefs& p) { p.SetSpareFlag(false); }},
        {"LastSound", [](MerrowPrefs& p) { p.SetLastSound(Time(10)); },
         [](MerrowPrefs& p) { p.SetLastSound(Time(11)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own object, so the first setter starts from the defaults and the
        // recorder from an empty string.
        MerrowPrefs prefs;
        PrefsRecorder recorder(prefs.GetPrefsChannel());
        const std::vector<unsigned char> before = WritePrefs(prefs);
        row.set(prefs);
        EXPECT_EQ(recorder.mHeard, "Reminder ");
        // The change reaches the stored slot, so the setter wrote the field.
        EXPECT_NE(WritePrefs(prefs), before);
        // Setting the same value again must stay silent, so the string still holds one word.
        row.set(prefs);
        EXPECT_EQ(recorder.mHeard, "Reminder ");
        row.setOther(prefs);
        EXPECT_EQ(recorder.mHeard, "Reminder Reminder ");
    }
}

// Comparing the rewritten bytes covers all the stored fields at once: a field set here to
// something other than its default and then lost in reading would be written back differently.
TEST(MerrowPrefs, SlotsRoundTrip) {
    MerrowPrefs prefs;
    prefs.SetRebalanceWeight(0.3, 2);
    prefs.SetCreditHalfLife(100, 3);
    prefs.SetDefaultAppointmentStartTime(480, 4);
    prefs.SetDefaultAppointmentDuration(30, 5);
    prefs.SetIncludeClosedPlaces(true);
    prefs.SetRemindersOn(true);
    const unsigned char alias[] = {1, 2, 3, 4};
    prefs.SetSoundAlias(VantPlatform::FileSystemAlias(Vantrell::CFData(alias, 4)));
    prefs.SetLastReminderDisplay(Time(123));
    prefs.SetReminderWindowOpen(true);
    prefs.SetLastSound(Time(456));
    const std::vector<unsigned char> bytes = WritePrefs(prefs);

    MerrowPrefs read;
    ReadPrefs(read, bytes);
    EXPECT_EQ(WritePrefs(read), bytes);
    EXPECT_EQ(read.GetDefaultAppointmentDurationStamp(), 5u);
    EXPECT_TRUE(CFEqual(read.GetSoundAlias().AsCFData(), prefs.GetSoundAlias().AsCFData()));
    EXPECT_EQ(read.GetLastSound(), Time(456));
    // Calendar filters and the To Do list place are not in the slots.
    prefs.SetToDoListPlaceID(9);
    EXPECT_EQ(WritePrefs(prefs), bytes);
}

TEST(MerrowPrefs, ShortSlotsKeepTheFieldsTheyLack) {
    MerrowPrefs prefs;
    prefs.SetDefaultAppointmentStartTime(480, 4);
    prefs.SetReminderWindowOpen(true);
    prefs.SetSpareFlag(true);
    prefs.SetLastSound(Time(456));
    const std::vector<unsigned char> bytes = WritePrefs(prefs);

    MerrowPrefs read;
    // The target gets its own stamp of 8 before reading. Finding 8 afterwards shows that the
    // missing stamp was left alone and not reset to 0.
    read.SetDefaultAppointmentDuration(15, 8);
    // 'MWda' without its two stamps; 'MWal' ending after the last display.
    std::vector<unsigned char> cut = CutSlot(bytes, 'MWda', 47);
    // The sum is 48 bytes. What follows, the window flag, the spare flag and the last sound, is
    // cut off, so the target keeps its defaults for them although the source had set all three.
    // The cut is made on the already shortened data, so both slots are short in one read.
    cut = CutSlot(cut, 'MWal', 3 + 20 + 8 + 8 + 4 + 1 + 4);
    ReadPrefs(read, cut);
    EXPECT_EQ(read.GetDefaultAppointmentStartTime(), 480);
    // The start time of 480 came from the slot, but its stamp of 4 was in the part cut away, so
    // the target's own 0 remains.
    EXPECT_EQ(read.GetDefaultAppointmentStartTimeStamp(), 0u);
    EXPECT_EQ(read.GetDefaultAppointmentDurationStamp(), 8u);
    EXPECT_FALSE(read.GetReminderWindowOpen());
    EXPECT_FALSE(read.GetSpareFlag());
    EXPECT_EQ(read.GetLastSound(), Time());

    // A sound flag of 0 carries no alias; a slot too short for its fields
    // is refused.
    EXPECT_FALSE(prefs.GetSoundAlias().HasAlias());
    // Only the fields at the end of a slot may be absent. A payload of 47 bytes was accepted
    // above, while 20 bytes end among the required fields.
    EXPECT_THROW(ReadPrefs(read, CutSlot(bytes, 'MWda', 20)), StorableObject::DataFormatError);
}
