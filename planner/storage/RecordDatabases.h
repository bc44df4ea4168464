// The record databases of a data set held in memory (the document's, and
// the handheld sync's copy of it), and the slots of a data set's file that
// both store them in, read and written the same way.
#pragma once

#include <cstdint>

class AppointmentDatabase;
class CompletionDatabase;
class DataInputStream;
class DataOutputStream;
class PlaceDatabase;
class ReminderDatabase;
class SyncDatabase;
class WishDatabase;

// A data set that keeps no completions or reminders leaves them null.
struct RecordDatabases {
    static constexpr std::uint32_t kContextIDSlot = 'CXda';
    static constexpr std::uint32_t kPlaceDatabaseSlot = 'CXPD';
    static constexpr std::uint32_t kWishDatabaseSlot = 'CXWD';
    static constexpr std::uint32_t kAppointmentDatabaseSlot = 'CXAD';
    static constexpr std::uint32_t kSyncDatabaseSlot = 'CXSD';
    static constexpr std::uint32_t kReminderDatabaseSlot = 'CXRD';
    static constexpr std::uint32_t kSelectionSlot = 'CXse';
    static constexpr std::uint32_t kCompletionDatabaseSlot = 'CXCD';

    // Reads the slot into its database; false, reading nothing, for a slot
    // that holds none of them (or one this data set does not keep).
    bool ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) const;
    // Writes the places, tasks, events, sync partners and reminders, in
    // this order. The completions follow the selection in the file: the
    // data set writes them itself.
    void WriteSlots(DataOutputStream& stream) const;

    WishDatabase* mWishes = nullptr;
    PlaceDatabase* mPlaces = nullptr;
    AppointmentDatabase* mAppointments = nullptr;
    SyncDatabase* mSync = nullptr;
    CompletionDatabase* mCompletions = nullptr;
    ReminderDatabase* mReminders = nullptr;
};
