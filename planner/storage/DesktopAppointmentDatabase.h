// The appointment database of a desktop data set: it makes desktop records.
#pragma once

#include "Engine/AppointmentDatabase.h"

class DesktopContext;

class DesktopAppointmentDatabase : public AppointmentDatabase {
public:
    explicit DesktopAppointmentDatabase(DesktopContext& context);

    DesktopContext& GetContext() const;

    Appointment NewAppointmentRecord(AppointmentID id, WishID wish, Time start,
                                     bool specificTime) override;
    Appointment NewAppointmentRecord(AppointmentID id, const AppointmentRecord& source) override;
    Appointment NewAppointmentRecord(DataInputStream& stream) override;
};
