// The appointment database of a desktop data set: it makes desktop records.
#pragma once

#include "Engine/AppointmentDatabase.h"

class DesktopContext;
class RecordSlabs;

class DesktopAppointmentDatabase : public AppointmentDatabase {
public:
    explicit DesktopAppointmentDatabase(DesktopContext& context);
    // Abandons the slabs; they go with the last record, which is usually
    // when the indexes let go of their records just after.
    ~DesktopAppointmentDatabase() override;

    DesktopContext& GetContext() const;

    Appointment NewAppointmentRecord(AppointmentID id, WishID wish, Time start,
                                     bool specificTime) override;
    Appointment NewAppointmentRecord(AppointmentID id, const AppointmentRecord& source) override;
    Appointment NewAppointmentRecord(DataInputStream& stream) override;

    // Where the database's records live.
    RecordSlabs& GetSlabs() const { return *mSlabs; }

private:
    RecordSlabs* mSlabs;
};
