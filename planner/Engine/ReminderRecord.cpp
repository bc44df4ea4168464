/*
 * Holds a reminder's values and keeps its position in the database's indexes in step with them.
 * Both constructors finish by entering the indexes, whose handles then keep the record alive, so
 * its creator need not hold one. Each setter of a sort key takes the record out, changes the field
 * and puts it back.
 */
#include "Engine/ReminderRecord.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/SlotReading.h"
#include "Engine/TimeStreaming.h"

namespace {

constexpr std::uint32_t kReminderDataTag = 'RMda';
// WishID, priority, due date, new flag.
constexpr std::uint32_t kReminderDataSize = 8 + 8 + 4 + 1;

} // namespace

ReminderRecord::ReminderRecord(ReminderDatabase& database, WishID wish)
    : mDatabase(database)
    , mWishID(wish) {
    AddToIndexes();
}

ReminderRecord::ReminderRecord(ReminderDatabase& database, DataInputStream& stream)
    : mDatabase(database) {
    Read(stream);
    AddToIndexes();
}

ReminderRecord::~ReminderRecord() = default;

void ReminderRecord::AddToIndexes() {
    // By task first: this call takes an earlier reminder for the same task out of the due-date
    // index before the new one joins it.
    mDatabase.AddToWishIDIndex(this);
    mDatabase.AddToDueDatePriorityIndex(this);
}

void ReminderRecord::SetPriority(double priority) {
    // The index holds a reference too: keep the record alive meanwhile.
    RefcountedReference<ReminderRecord> self(this);
    mDatabase.RemoveFromDueDatePriorityIndex(this);
    mPriority = priority;
    mDatabase.AddToDueDatePriorityIndex(this);
}

void ReminderRecord::SetDueDate(Time due) {
    RefcountedReference<ReminderRecord> self(this);
    mDatabase.RemoveFromDueDatePriorityIndex(this);
    mDueDate = due;
    mDatabase.AddToDueDatePriorityIndex(this);
}

void ReminderRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kReminderDataTag) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // Asks for 21 bytes (8 + 8 + 4 + 1) before the first field is read.
    RequireSlotBytes(stream, stream.GetMarker() + length, kReminderDataSize);
    stream >> mWishID >> mPriority >> mDueDate >> mNew;
}

void ReminderRecord::WriteSlots(DataOutputStream& stream) {
    {
        // The inner block ends the slot writer's life before the base class writes its slots.
        SlotWriter slot(stream, kReminderDataTag);
        stream << mWishID << mPriority << mDueDate << mNew;
    }
    StorableObject::WriteSlots(stream);
}
