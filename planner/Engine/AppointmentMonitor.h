// The observer of appointment changes. Every callback does nothing unless a
// monitor overrides it.
#pragma once

#include "Engine/RefcountedReference.h"
#include "Platform/Monitor.h"

class AppointmentRecord;
template <typename T>
class FocusedChannel;

class AppointmentMonitor : public Monitor {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    AppointmentMonitor() = default;
    explicit AppointmentMonitor(FocusedChannel<AppointmentMonitor>& channel);
    ~AppointmentMonitor() override;

    // Leaves the current channel and joins the given one at the front.
    void MonitorChannel(FocusedChannel<AppointmentMonitor>& channel);

    virtual void CreatedAppointment(Appointment appointment);
    virtual void DeletingAppointment(Appointment appointment);
    virtual void DeletedAppointment(Appointment appointment);
    virtual void AppointmentDurationChanged(Appointment appointment);
    virtual void AppointmentStartTimeChanged(Appointment appointment);
    virtual void AppointmentScheduleChanging(Appointment appointment);
    virtual void AppointmentScheduleChanged(Appointment appointment);
    virtual void AppointmentNotesChanged(Appointment appointment);
    virtual void AppointmentsChanged();
};
