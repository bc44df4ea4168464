/*
 * Holds a document's preferences in memory, tells observers about the changes they follow, and
 * reads and writes most of them as two tagged slots. The stamped setters store silently; the
 * filter and reminder setters store first and broadcast afterwards, so an observer that reads back
 * sees the new value. Reading fills the members directly instead of going through the setters, and
 * so broadcasts nothing. Writing must keep the field order of reading, since the fields are
 * streamed one after another. The calendar filter and the To Do list place are in neither slot.
 */
#include "Engine/MerrowPrefs.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/FileSystemAliasStreaming.h"
#include "Engine/MWApplicationPrefs.h"
#include "Engine/SlotReading.h"
#include "Engine/TimeStreaming.h"
#include "Platform/CFData.h"

namespace {
// The tags are multi-character constants compared as 32-bit numbers; a changed one would no longer
// match the slots in stored documents.
constexpr std::uint32_t kGeneralSlot = 'MWda';
constexpr std::uint32_t kReminderSlot = 'MWal';
// The fields of 'MWda' up to the default appointment duration.
constexpr std::uint32_t kGeneralSlotRequired = 1 + 8 + 4 + 4 + 4 + 4 + 4 + 2 + 8 + 4 + 4;
// The fields of 'MWal' up to and with the sound flag.
constexpr std::uint32_t kReminderSlotRequired = 3 + 5 * 4 + 8 + 8 + 4 + 1;
} // namespace

MerrowPrefs::MerrowPrefs() = default;

MerrowPrefs::~MerrowPrefs() = default;

std::uint64_t MerrowPrefs::GetRandomNumber() {
    return MWApplicationPrefs::Get().GetRandomUInt64();
}

void MerrowPrefs::SetRebalanceWeight(double weight, std::uint32_t stamp) {
    if (weight == mRebalanceWeight) {
        return;
    }
    mRebalanceWeight = weight;
    mRebalanceWeightStamp = stamp;
}

void MerrowPrefs::SetCreditHalfLife(Minutes halfLife, std::uint32_t stamp) {
    if (halfLife == mCreditHalfLife) {
        return;
    }
    mCreditHalfLife = halfLife;
    mCreditHalfLifeStamp = stamp;
}

void MerrowPrefs::SetPurgeHorizon(Minutes horizon) {
    mPurgeHorizon = horizon;
}

void MerrowPrefs::SetIncludeClosedPlaces(bool include) {
    if (include == mIncludeClosedPlaces) {
        return;
    }
    mIncludeClosedPlaces = include;
    Broadcast(&MerrowPrefsMonitor::IncludeClosedPlacesChanged);
}

void MerrowPrefs::SetDefaultImportance(double importance) {
    mDefaultImportance = importance;
}

void MerrowPrefs::SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) {
    if (start == mDefaultAppointmentStartTime) {
        return;
    }
    mDefaultAppointmentStartTime = start;
    mStartTimeStamp = stamp;
}

void MerrowPrefs::SetDefaultAppointmentDuration(Minutes duration, std::uint32_t stamp) {
    if (duration == mDefaultAppointmentDuration) {
        return;
    }
    mDefaultAppointmentDuration = duration;
    mDurationStamp = stamp;
}

void MerrowPrefs::SetCalendarWishFilter(WishID wish) {
    if (wish == mCalendarWishFilter) {
        return;
    }
    mCalendarWishFilter = wish;
    // While the calendar is not filtered, the effective filter is the neutral one whatever is
    // stored here, so there is nothing for a view to follow.
    if (mIsCalendarFiltered) {
        Broadcast(&MerrowPrefsMonitor::CalendarFilterChanged);
    }
}

void MerrowPrefs::SetCalendarPlaceFilter(PlaceID place) {
    if (place == mCalendarPlaceFilter) {
        return;
    }
    mCalendarPlaceFilter = place;
    if (mIsCalendarFiltered) {
        Broadcast(&MerrowPrefsMonitor::CalendarFilterChanged);
    }
}

void MerrowPrefs::SetIsCalendarFiltered(bool filtered) {
    if (filtered == mIsCalendarFiltered) {
        return;
    }
    mIsCalendarFiltered = filtered;
    // With wish 0 and kPlaceAnyOpen stored, the effective filters are the same on and off, so
    // switching changes nothing a view shows. One filter that is not neutral is enough for the
    // broadcast.
    if (mCalendarWishFilter != 0 || mCalendarPlaceFilter != kPlaceAnyOpen) {
        Broadcast(&MerrowPrefsMonitor::CalendarFilterChanged);
    }
}

void MerrowPrefs::SetToDoListPlaceID(PlaceID place) {
    if (place == mToDoListPlaceID) {
        return;
    }
    mToDoListPlaceID = place;
    Broadcast(&MerrowPrefsMonitor::ToDoListPlaceIDChanged);
}

// The shared path of the reminder setters: compare, store, then broadcast. A setter that assigned
// its field directly would leave an open reminder view with the old value.
template <typename T>
void MerrowPrefs::SetReminderField(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    Broadcast(&MerrowPrefsMonitor::ReminderSettingsChanged);
}

void MerrowPrefs::SetRemindersOn(bool on) {
    SetReminderField(mRemindersOn, on);
}

void MerrowPrefs::SetQuietHoursOn(bool on) {
    SetReminderField(mQuietHoursOn, on);
}

void MerrowPrefs::SetPlaySound(bool play) {
    SetReminderField(mPlaySound, play);
}

void MerrowPrefs::SetLookBack(Minutes lookBack) {
    SetReminderField(mLookBack, lookBack);
}

void MerrowPrefs::SetLookAhead(Minutes lookAhead) {
    SetReminderField(mLookAhead, lookAhead);
}

void MerrowPrefs::SetRedisplayInterval(Minutes interval) {
    SetReminderField(mRedisplayInterval, interval);
}

void MerrowPrefs::SetNoSoundsBefore(Minutes minuteOfDay) {
    SetReminderField(mNoSoundsBefore, minuteOfDay);
}

void MerrowPrefs::SetNoSoundsAfter(Minutes minuteOfDay) {
    SetReminderField(mNoSoundsAfter, minuteOfDay);
}

void MerrowPrefs::SetMinimumReminderPriority(double priority) {
    SetReminderField(mMinimumReminderPriority, priority);
}

void MerrowPrefs::SetReminderPlace(PlaceID place) {
    SetReminderField(mReminderPlace, place);
}

void MerrowPrefs::SetSoundRepeatInterval(Minutes interval) {
    SetReminderField(mSoundRepeatInterval, interval);
}

// Two settings without an alias count as the same. CFEqual is reached only when both have one,
// since a difference in HasAlias has already settled the answer.
void MerrowPrefs::SetSoundAlias(const VantPlatform::FileSystemAlias& alias) {
    // The alias's own comparison resolves both records, so a fresh record of
    // the same file would count as unchanged and be dropped; the bytes are
    // what the document stores.
    const bool same = alias.HasAlias() == mSoundAlias.HasAlias() &&
                      (!alias.HasAlias() || CFEqual(alias.AsCFData(), mSoundAlias.AsCFData()));
    if (same) {
        return;
    }
    mSoundAlias = alias;
    Broadcast(&MerrowPrefsMonitor::ReminderSettingsChanged);
}

void MerrowPrefs::SetLastReminderDisplay(Time time) {
    SetReminderField(mLastReminderDisplay, time);
}

void MerrowPrefs::SetReminderWindowOpen(bool open) {
    SetReminderField(mReminderWindowOpen, open);
}

void MerrowPrefs::SetSpareFlag(bool flag) {
    SetReminderField(mSpareFlag, flag);
}

void MerrowPrefs::SetLastSound(Time time) {
    SetReminderField(mLastSound, time);
}

WishID MerrowPrefs::GetEffectiveCalendarWishFilter() const {
    return mIsCalendarFiltered ? mCalendarWishFilter : 0;
}

PlaceID MerrowPrefs::GetEffectiveCalendarPlaceFilter() const {
    return mIsCalendarFiltered ? mCalendarPlaceFilter : kPlaceAnyOpen;
}

// The end is worked out before anything is read, as the marker moves with each field. Both slot
// readers measure what is left against it to tell which trailing fields the slot has.
void MerrowPrefs::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    const std::uint32_t end = stream.GetMarker() + length;
    switch (tag) {
    case kGeneralSlot:
        ReadGeneralSlot(stream, end);
        break;
    case kReminderSlot:
        ReadReminderSlot(stream, end);
        break;
    default:
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

// The required part is 47 bytes, up to the default appointment duration; the two stamps after it
// are optional. A slot of 51 bytes therefore supplies the start time's stamp and leaves the
// duration's as it was, and one of 55 supplies both.
void MerrowPrefs::ReadGeneralSlot(DataInputStream& stream, std::uint32_t end) {
    RequireSlotBytes(stream, end, kGeneralSlotRequired);
    // These two bytes are read only to keep the following fields in place; the value is dropped,
    // and WriteSlots puts 0 there again.
    std::uint16_t alwaysZero = 0;
    stream >> mIncludeClosedPlaces >> mRebalanceWeight >> mCreditHalfLife >> mPurgeHorizon >>
        mRebalanceWeightStamp >> mCreditHalfLifeStamp >> mReserved >> alwaysZero >>
        mDefaultImportance >> mDefaultAppointmentStartTime >> mDefaultAppointmentDuration;
    if (SlotBytesLeft(stream, end) >= 4) {
        stream >> mStartTimeStamp;
    }
    if (SlotBytesLeft(stream, end) >= 4) {
        stream >> mDurationStamp;
    }
}

void MerrowPrefs::ReadReminderSlot(DataInputStream& stream, std::uint32_t end) {
    // The 44 bytes required here count just the flag of the sound alias, not the data that may
    // follow it.
    RequireSlotBytes(stream, end, kReminderSlotRequired);
    stream >> mRemindersOn >> mQuietHoursOn >> mPlaySound >> mLookBack >> mLookAhead >>
        mRedisplayInterval >> mNoSoundsBefore >> mNoSoundsAfter >> mMinimumReminderPriority >>
        mReminderPlace >> mSoundRepeatInterval;
    stream >> mSoundAlias;
    // The alias can take up more than its flag, so the four bytes of the display time need a check
    // of their own once it has been read.
    RequireSlotBytes(stream, end, 4);
    stream >> mLastReminderDisplay;
    // The last three fields are optional and are tried in the order they are written. With one
    // byte left, only the window flag is read, and the spare flag and last sound keep their
    // values. A new field has to go after these, or existing slots would be read out of step.
    if (SlotBytesLeft(stream, end) >= 1) {
        stream >> mReminderWindowOpen;
    }
    if (SlotBytesLeft(stream, end) >= 1) {
        stream >> mSpareFlag;
    }
    if (SlotBytesLeft(stream, end) >= 4) {
        stream >> mLastSound;
    }
}

// Each SlotWriter has a block of its own, so the first is destroyed before the second slot is
// begun, and the second before the base class writes its slots. The optional trailing fields are
// always written, so a document saved here has them all when it is read again.
void MerrowPrefs::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kGeneralSlot);
        stream << mIncludeClosedPlaces << mRebalanceWeight << mCreditHalfLife << mPurgeHorizon
               << mRebalanceWeightStamp << mCreditHalfLifeStamp << mReserved << std::uint16_t(0)
               << mDefaultImportance << mDefaultAppointmentStartTime << mDefaultAppointmentDuration
               << mStartTimeStamp << mDurationStamp;
    }
    {
        SlotWriter slot(stream, kReminderSlot);
        stream << mRemindersOn << mQuietHoursOn << mPlaySound << mLookBack << mLookAhead
               << mRedisplayInterval << mNoSoundsBefore << mNoSoundsAfter
               << mMinimumReminderPriority << mReminderPlace << mSoundRepeatInterval;
        stream << mSoundAlias;
        stream << mLastReminderDisplay << mReminderWindowOpen << mSpareFlag << mLastSound;
    }
    StorableObject::WriteSlots(stream);
}
