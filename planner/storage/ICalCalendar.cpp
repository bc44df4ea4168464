/*
 * Holds one calendar's fields and loads and stores them as a slot of its object. The title, the
 * read-only flag and the erased mark are plain fields, but the group and the index form part of a
 * key in the database, so their setters go through it. The erased mark is neither read nor
 * written.
 */
#include "storage/ICalCalendar.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "storage/ICalCalendarDB.h"

namespace Vantrell::Merrow {

namespace {
constexpr std::uint32_t kCalendarDataSlot = 'CAda';
} // namespace

ICalCalendar::ICalCalendar(ICalCalendarDB& database, const MacFramework::String& title,
                           const MacFramework::String& identifier, ContextID context)
    : mDatabase(database) {
    mData.mTitle = title;
    mData.mIdentifier = identifier;
    mData.mContext = context;
}

ICalCalendar::ICalCalendar(ICalCalendarDB& database, DataInputStream& stream)
    : mDatabase(database) {
    Read(stream);
}

ICalCalendar::~ICalCalendar() = default;

void ICalCalendar::SetName(const MacFramework::String& title) {
    mData.mTitle = title;
}

void ICalCalendar::SetIsReadOnly(bool readOnly) {
    mData.mReadOnly = readOnly;
}

void ICalCalendar::SetErased(bool erased) {
    mData.mErased = erased;
}

void ICalCalendar::SetGroupNumber(std::int32_t group) {
    // The database finds the entry by a key built from the calendar's present fields, so the
    // removal must come before the assignment. Afterwards the old key could not be rebuilt and the
    // old entry would stay behind.
    mDatabase.RemoveFromGroupedCalendars(this);
    mData.mGroupNumber = group;
    mDatabase.InsertIntoGroupedCalendars(this);
}

void ICalCalendar::SetIndexInGroup(std::int32_t index) {
    mDatabase.RemoveFromGroupedCalendars(this);
    mData.mIndexInGroup = index;
    mDatabase.InsertIntoGroupedCalendars(this);
}

void ICalCalendar::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kCalendarDataSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // Takes the fields in the order WriteSlots puts them; a change to one list needs the same
    // change in the other.
    stream >> mData.mTitle >> mData.mIdentifier >> mData.mReadOnly >> mData.mContext >>
        mData.mGroupNumber >> mData.mIndexInGroup;
}

void ICalCalendar::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kCalendarDataSlot);
        stream << mData.mTitle << mData.mIdentifier << mData.mReadOnly << mData.mContext
               << mData.mGroupNumber << mData.mIndexInGroup;
    }
    // The block above destroys the slot writer before the base class writes its own slots.
    StorableObject::WriteSlots(stream);
}

} // namespace Vantrell::Merrow
