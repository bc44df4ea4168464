/*
 * Builds every appointment record in slab storage owned by this database and returns it in an
 * Appointment handle; the three factory methods differ only in where the content comes from: given
 * values, another record or a stream.
 */
#include "storage/DesktopAppointmentDatabase.h"

#include "storage/DesktopAppointmentRecord.h"
#include "storage/DesktopContext.h"

#include "Engine/RecordSlabs.h"

// The slabs are set up for the size of DesktopAppointmentRecord, so the factories below must not
// place a larger type in them.
DesktopAppointmentDatabase::DesktopAppointmentDatabase(DesktopContext& context)
    : AppointmentDatabase(context)
    , mSlabs(new RecordSlabs(sizeof(DesktopAppointmentRecord))) {}

DesktopAppointmentDatabase::~DesktopAppointmentDatabase() {
    mSlabs->Abandon();
}

DesktopContext& DesktopAppointmentDatabase::GetContext() const {
    // The cast holds because the constructor accepts only a DesktopContext and passes it to the
    // base.
    return static_cast<DesktopContext&>(AppointmentDatabase::GetContext());
}

AppointmentDatabase::Appointment
DesktopAppointmentDatabase::NewAppointmentRecord(AppointmentID id, WishID wish, Time start,
                                                 bool specificTime) {
    return Appointment(new (*mSlabs)
                           DesktopAppointmentRecord(GetContext(), id, wish, start, specificTime));
}

AppointmentDatabase::Appointment
DesktopAppointmentDatabase::NewAppointmentRecord(AppointmentID id,
                                                 const AppointmentRecord& source) {
    return Appointment(new (*mSlabs) DesktopAppointmentRecord(GetContext(), id, source));
}

AppointmentDatabase::Appointment
DesktopAppointmentDatabase::NewAppointmentRecord(DataInputStream& stream) {
    return Appointment(new (*mSlabs) DesktopAppointmentRecord(GetContext(), stream));
}
