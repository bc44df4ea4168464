// The appointment record of the in-memory desktop store: the record's own
// fields are its storage, so it overrides none of the storage hooks.
#pragma once

#include "STL/AppointmentRecord.h"

class DesktopAppointmentDatabase;
class DesktopContext;

class DesktopAppointmentRecord : public AppointmentRecord {
public:
    DesktopAppointmentRecord(DesktopContext& context, AppointmentID id, WishID wish, Time start,
                             bool specificTime);
    DesktopAppointmentRecord(DesktopContext& context, AppointmentID id,
                             const AppointmentRecord& source);
    DesktopAppointmentRecord(DesktopContext& context, DataInputStream& stream);

    DesktopContext& GetContext() const;
    DesktopAppointmentDatabase& GetDatabase() const;
};
