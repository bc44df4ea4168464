/*
 * Loads, saves and updates the bookkeeping of a calendar record. Its state lives in mData, filled
 * by the stream constructor through ReadSlot, by ReadFromDictionary and by the setters. WriteSlots
 * puts it out as tagged slots, most of them left out while the value is at its default, so an
 * absent slot reads back as that default. Only the setters for the task and the appointment also
 * involve the database, which keeps an index on each.
 */
#include "storage/ICalRecord.h"

#include "Engine/CalendarDateStreaming.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Platform/CFArray.h"
#include "Platform/CFDate.h"
#include "Platform/Dictionary.h"
#include "storage/ICalCalendarDB.h"

#include <CoreFoundation/CFArray.h>

#include <utility>

namespace Vantrell::Merrow {

namespace {

// These tags are part of the stored format: a changed one would send existing slots of that kind
// to the base class instead of into mData. Each must differ from the others, as ReadSlot switches
// on them.
constexpr std::uint32_t kRecordDataSlot = 'REda';
constexpr std::uint32_t kOriginalDateSlot = 'REod';
constexpr std::uint32_t kDetachedSlot = 'REdt';
constexpr std::uint32_t kStartZoneSlot = 'REzn';
constexpr std::uint32_t kCalendarStartSlot = 'REcs';
constexpr std::uint32_t kCalendarEndSlot = 'REce';
constexpr std::uint32_t kCalendarExceptionSlot = 'REcx';
constexpr std::uint32_t kScheduleDigestSlot = 'REsd';
constexpr std::uint32_t kRefusedDigestSlot = 'RErf';
constexpr std::uint32_t kCalendarRuleSlot = 'REcr';
constexpr std::uint32_t kDueDaySlot = 'REdd';

// A calendar's date: whether it carries its zone, then the date with it.
ICalDate ReadDate(DataInputStream& stream) {
    ICalDate date;
    stream >> date.zoned >> date.date;
    return date;
}

// A present relation key sets the identifier to its first element, or to
// empty when it holds none.
void ReadRelation(const MacFramework::Dictionary& record, const char* key,
                  MacFramework::String& identifier) {
    if (!record.ContainsKey(MacFramework::String::Constant(key).Get())) {
        return;
    }
    // A fresh string takes the result, so a relation without elements overwrites the old
    // identifier instead of leaving it.
    MacFramework::String first;
    record.GetRelation(key, first);
    identifier = first;
}

// Adds the array's strings behind those already in the list, so two keys can feed one list. An
// absent key adds nothing, an element that cannot be read as a string is skipped, and duplicates
// stay.
void AppendStrings(const MacFramework::Dictionary& record, const char* key,
                   std::vector<MacFramework::String>& identifiers) {
    Vantrell::CFArray array;
    if (!record.Get(key, array)) {
        return;
    }
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex i = 0; i < count; ++i) {
        MacFramework::String identifier;
        if (array.Get(static_cast<std::int32_t>(i), identifier)) {
            identifiers.push_back(identifier);
        }
    }
}

} // namespace

ICalRecord::ICalRecord(ICalCalendarDB& database, ContextID context,
                       const MacFramework::String& identifier, ICalRecordType type)
    : mDatabase(database) {
    mData.mContext = context;
    mData.mRecordID = identifier;
    mData.mType = type;
}

ICalRecord::ICalRecord(ICalCalendarDB& database, DataInputStream& stream)
    : mDatabase(database) {
    // The members already hold their defaults here, so whatever the stream has no slot for keeps
    // them. The slots set the task and appointment directly, without touching the database's
    // indexes.
    Read(stream);
}

ICalRecord::~ICalRecord() = default;

void ICalRecord::SetWishID(WishID wish) {
    // The removal gets only the record, so it has to run while the record still carries the old
    // task; the insertion then files it under the new one. SetAppointmentID keeps the same order.
    mDatabase.RemoveFromWishIndex(this);
    mData.mWish = wish;
    mDatabase.InsertIntoWishIndex(this);
}

void ICalRecord::SetAppointmentID(AppointmentID appointment) {
    mDatabase.RemoveFromAppointmentIndex(this);
    mData.mAppointment = appointment;
    mDatabase.InsertIntoAppointmentIndex(this);
}

void ICalRecord::SetMainRecordID(const MacFramework::String& identifier) {
    mData.mMainRecordID = identifier;
}

void ICalRecord::SetRecurrenceID(const MacFramework::String& identifier) {
    mData.mRecurrenceID = identifier;
}

void ICalRecord::SetCalendarID(const MacFramework::String& identifier) {
    mData.mCalendarID = identifier;
}

void ICalRecord::SetOriginalDate(const Vantrell::CalendarDate& date) {
    mData.mOriginalDate = date;
}

void ICalRecord::SetStartZone(const MacFramework::String& zone) {
    mData.mStartZone = zone;
}

void ICalRecord::SetCalendarDates(std::optional<ICalDate> start, std::optional<ICalDate> end,
                                  std::vector<ICalDate> exceptions) {
    // All three are replaced together: an absent start or end clears the stored one, and the
    // exceptions given here replace the list rather than add to it.
    mData.mCalendarStart = std::move(start);
    mData.mCalendarEnd = std::move(end);
    mData.mCalendarExceptions = std::move(exceptions);
}

void ICalRecord::SetDueDay(bool day) {
    mData.mDueDay = day;
}

void ICalRecord::SetScheduleDigest(std::uint64_t digest) {
    mData.mScheduleDigest = digest;
}

void ICalRecord::SetRefusedDigest(std::uint64_t digest) {
    mData.mRefusedDigest = digest;
}

void ICalRecord::SetCalendarRule(std::string rule) {
    mData.mCalendarRule = std::move(rule);
}

void ICalRecord::ReadFromDictionary(CFDictionaryRef record) {
    const MacFramework::Dictionary dictionary = MacFramework::Dictionary::Retain(record);
    // Order matters, as these three keys share one target: with "main event" naming A and "owner"
    // present but empty, the main record first becomes A and ends empty.
    ReadRelation(dictionary, "main event", mData.mMainRecordID);
    ReadRelation(dictionary, "main task", mData.mMainRecordID);
    ReadRelation(dictionary, "owner", mData.mMainRecordID);
    ReadRelation(dictionary, "recurrences", mData.mRecurrenceID);
    ReadRelation(dictionary, "calendar", mData.mCalendarID);
    // Both detached keys append to this list, so it is emptied once before the first. Events A, B
    // and tasks C give A, B, C, and a second read of the same record gives the same three.
    mData.mDetachedIDs.clear();
    AppendStrings(dictionary, "detached events", mData.mDetachedIDs);
    AppendStrings(dictionary, "detached tasks", mData.mDetachedIDs);
    // The calendar sends plain dates; a date with its zone is taken too.
    Vantrell::CalendarDate original;
    Vantrell::CFDate date;
    if (dictionary.Get("original date", original)) {
        mData.mOriginalDate = original;
    } else if (dictionary.Get("original date", date)) {
        mData.mOriginalDate = Vantrell::CalendarDate(date, nullptr);
    }
}

void ICalRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kRecordDataSlot: {
        std::uint8_t type = 0;
        // The eight values are told apart by position alone, so the order must match WriteSlots.
        stream >> mData.mContext >> mData.mRecordID >> type >> mData.mMainRecordID >>
            mData.mRecurrenceID >> mData.mCalendarID >> mData.mWish >> mData.mAppointment;
        mData.mType = static_cast<ICalRecordType>(type);
        break;
    }
    case kOriginalDateSlot:
        stream >> mData.mOriginalDate;
        break;
    // Each slot of this kind adds one entry, so the list comes back in the order written. The
    // exception dates work alike.
    case kDetachedSlot: {
        MacFramework::String identifier;
        stream >> identifier;
        mData.mDetachedIDs.push_back(identifier);
        break;
    }
    case kStartZoneSlot:
        stream >> mData.mStartZone;
        break;
    case kCalendarStartSlot:
        mData.mCalendarStart = ReadDate(stream);
        break;
    case kCalendarEndSlot:
        mData.mCalendarEnd = ReadDate(stream);
        break;
    case kCalendarExceptionSlot:
        mData.mCalendarExceptions.push_back(ReadDate(stream));
        break;
    case kScheduleDigestSlot:
        stream >> mData.mScheduleDigest;
        break;
    case kRefusedDigestSlot:
        stream >> mData.mRefusedDigest;
        break;
    case kCalendarRuleSlot:
        stream >> mData.mCalendarRule;
        break;
    case kDueDaySlot:
        stream >> mData.mDueDay;
        break;
    default:
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

void ICalRecord::WriteSlots(DataOutputStream& stream) {
    {
        // The block ends this writer's life before the next one starts. A record with two detached
        // identifiers and otherwise default values writes REda, REod, then REdt twice, followed by
        // the base class's slots.
        SlotWriter slot(stream, kRecordDataSlot);
        stream << mData.mContext << mData.mRecordID << static_cast<std::uint8_t>(mData.mType)
               << mData.mMainRecordID << mData.mRecurrenceID << mData.mCalendarID << mData.mWish
               << mData.mAppointment;
    }
    {
        SlotWriter slot(stream, kOriginalDateSlot);
        stream << mData.mOriginalDate;
    }
    for (const MacFramework::String& identifier : mData.mDetachedIDs) {
        SlotWriter slot(stream, kDetachedSlot);
        stream << identifier;
    }
    // Only where there is one; an older reader keeps it as a slot it does
    // not know.
    if (!mData.mStartZone.empty()) {
        SlotWriter slot(stream, kStartZoneSlot);
        stream << mData.mStartZone;
    }
    // The same for what the calendar holds of the record.
    auto WriteDate = [](DataOutputStream& stream, std::uint32_t tag, const ICalDate& date) {
        SlotWriter slot(stream, tag);
        stream << date.zoned << date.date;
    };
    if (mData.mCalendarStart) {
        WriteDate(stream, kCalendarStartSlot, *mData.mCalendarStart);
    }
    if (mData.mCalendarEnd) {
        WriteDate(stream, kCalendarEndSlot, *mData.mCalendarEnd);
    }
    for (const ICalDate& date : mData.mCalendarExceptions) {
        WriteDate(stream, kCalendarExceptionSlot, date);
    }
    // Zero is also the default on reading, so leaving the slot out loses nothing; the same holds
    // for the refused digest.
    if (mData.mScheduleDigest != 0) {
        SlotWriter slot(stream, kScheduleDigestSlot);
        stream << mData.mScheduleDigest;
    }
    if (mData.mRefusedDigest != 0) {
        SlotWriter slot(stream, kRefusedDigestSlot);
        stream << mData.mRefusedDigest;
    }
    if (!mData.mCalendarRule.empty()) {
        SlotWriter slot(stream, kCalendarRuleSlot);
        stream << mData.mCalendarRule;
    }
    if (mData.mDueDay) {
        SlotWriter slot(stream, kDueDaySlot);
        stream << mData.mDueDay;
    }
    StorableObject::WriteSlots(stream);
}

} // namespace Vantrell::Merrow
