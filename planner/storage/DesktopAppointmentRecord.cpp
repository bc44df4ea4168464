/*
 * Ties a desktop appointment record to slab storage: operator new takes its slot from the slabs
 * passed in, and both forms of operator delete return it through the static RecordSlabs::Free,
 * which needs only the slot's address.
 */
#include "storage/DesktopAppointmentRecord.h"

#include "storage/DesktopAppointmentDatabase.h"
#include "storage/DesktopContext.h"

#include "Engine/RecordSlabs.h"

void* DesktopAppointmentRecord::operator new(std::size_t size, RecordSlabs& slabs) {
    return slabs.Allocate(size);
}

void DesktopAppointmentRecord::operator delete(void* slot, RecordSlabs&) noexcept {
    RecordSlabs::Free(slot);
}

// An ordinary delete expression ends up here; no slabs are at hand then, so the slot alone has to
// be enough to free it.
void DesktopAppointmentRecord::operator delete(void* slot) noexcept {
    RecordSlabs::Free(slot);
}

DesktopAppointmentRecord::DesktopAppointmentRecord(DesktopContext& context, AppointmentID id,
                                                   WishID wish, Time start, bool specificTime)
    : AppointmentRecord(id, context, wish, start, specificTime) {}

DesktopAppointmentRecord::DesktopAppointmentRecord(DesktopContext& context, AppointmentID id,
                                                   const AppointmentRecord& source)
    : AppointmentRecord(context, id, source, 0) {}

DesktopAppointmentRecord::DesktopAppointmentRecord(DesktopContext& context, DataInputStream& stream)
    : AppointmentRecord(context, stream) {}

DesktopContext& DesktopAppointmentRecord::GetContext() const {
    // All three constructors take a DesktopContext, so the context kept by the base can be cast
    // back to that type.
    return static_cast<DesktopContext&>(AppointmentRecord::GetContext());
}

DesktopAppointmentDatabase& DesktopAppointmentRecord::GetDatabase() const {
    return GetContext().GetAppointmentDB();
}
