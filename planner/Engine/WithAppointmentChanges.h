// The change guard through which an appointment's setters report schedule
// changes. This immediate form acts at once: it normalises the repeat
// details, broadcasts on the data set's appointment channel, updates the
// task's schedule and keeps the selection on an occurrence.
#pragma once

class AppointmentRecord;

namespace Vantrell::Merrow {

class WithAppointmentChanges {
public:
    WithAppointmentChanges() = default;
    WithAppointmentChanges(const WithAppointmentChanges&) = delete;
    WithAppointmentChanges& operator=(const WithAppointmentChanges&) = delete;
    virtual ~WithAppointmentChanges() = default;

    virtual void NormalizeRepeatDetails(AppointmentRecord* record);
    virtual void BroadcastScheduleChanging(AppointmentRecord* record);
    // Also moves the selection to the nearest occurrence when the selected
    // occurrence of this appointment no longer occurs.
    virtual void BroadcastScheduleChanged(AppointmentRecord* record);
    virtual void BroadcastStartTimeChanged(AppointmentRecord* record);
    virtual void BroadcastDurationChanged(AppointmentRecord* record);
    // Recomputes the task's scheduled time and tells the task monitors; a
    // missing task is ignored.
    virtual void BroadcastWishScheduleChanged(AppointmentRecord* record);
};

} // namespace Vantrell::Merrow
