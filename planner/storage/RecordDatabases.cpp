/*
 * Moves a set of record databases to and from tagged slots of a stream: ReadSlot picks the
 * database by the tag alone, while WriteSlots writes the slots in a fixed order.
 */
#include "storage/RecordDatabases.h"

#include "Engine/AppointmentDatabase.h"
#include "Engine/CompletionDatabase.h"
#include "Engine/PlaceDatabase.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/SyncDatabase.h"
#include "Engine/WishDatabase.h"

// False means that nothing was taken from the stream: the tag is unknown or its database is
// absent, so the slot's content is still unread.
bool RecordDatabases::ReadSlot(DataInputStream& stream, std::uint32_t tag,
                               std::uint32_t length) const {
    switch (tag) {
    case kWishDatabaseSlot:
        // Only this reader is given the slot's length.
        mWishes->ReadBody(stream, length);
        return true;
    case kSyncDatabaseSlot:
        mSync->Read(stream);
        return true;
    case kPlaceDatabaseSlot:
        mPlaces->Read(stream);
        return true;
    case kAppointmentDatabaseSlot:
        mAppointments->Read(stream);
        return true;
    case kReminderDatabaseSlot:
        if (mReminders == nullptr) {
            return false;
        }
        mReminders->Read(stream);
        return true;
    case kCompletionDatabaseSlot:
        if (mCompletions == nullptr) {
            return false;
        }
        mCompletions->Read(stream);
        return true;
    default:
        return false;
    }
}

void RecordDatabases::WriteSlots(DataOutputStream& stream) const {
    mPlaces->WriteObject(stream, kPlaceDatabaseSlot);
    mWishes->WriteObject(stream, kWishDatabaseSlot);
    mAppointments->WriteObject(stream, kAppointmentDatabaseSlot);
    mSync->WriteObject(stream, kSyncDatabaseSlot);
    // Without a reminder database its slot is left out altogether, not written empty.
    if (mReminders != nullptr) {
        mReminders->WriteObject(stream, kReminderDatabaseSlot);
    }
}
