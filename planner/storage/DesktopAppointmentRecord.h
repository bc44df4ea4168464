// The appointment record of the in-memory desktop store: the record's own
// fields are its storage, so it overrides none of the storage hooks.
#pragma once

#include "STL/AppointmentRecord.h"

#include <cstddef>

class DesktopAppointmentDatabase;
class DesktopContext;
class RecordSlabs;

// Records live in the slabs of their data set's appointment database, as
// the task records do; the class's own delete gives the slot back.
class DesktopAppointmentRecord final : public AppointmentRecord {
public:
    static void* operator new(std::size_t size, RecordSlabs& slabs);
    // Frees the slot of a record whose constructor threw.
    static void operator delete(void* slot, RecordSlabs& slabs) noexcept;
    static void operator delete(void* slot) noexcept;

    DesktopAppointmentRecord(DesktopContext& context, AppointmentID id, WishID wish, Time start,
                             bool specificTime);
    DesktopAppointmentRecord(DesktopContext& context, AppointmentID id,
                             const AppointmentRecord& source);
    DesktopAppointmentRecord(DesktopContext& context, DataInputStream& stream);

    DesktopContext& GetContext() const;
    DesktopAppointmentDatabase& GetDatabase() const;
};
