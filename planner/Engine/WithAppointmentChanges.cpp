#include "WithAppointmentChanges.h"

#include "AppointmentMonitor.h"
#include "AppointmentRecord.h"
#include "Context.h"

namespace Vantrell::Merrow {

namespace {
void Broadcast(AppointmentRecord* record,
               void (AppointmentMonitor::*callback)(AppointmentMonitor::Appointment)) {
    const RefcountedReference<AppointmentRecord> appointment(record);
    record->GetContext().GetAppointmentUIChannel().Broadcast(callback, appointment);
}

} // namespace

void WithAppointmentChanges::NormalizeRepeatDetails(AppointmentRecord* record) {
    record->NormalizeRepeatDetails();
}

void WithAppointmentChanges::BroadcastScheduleChanging(AppointmentRecord* record) {
    Broadcast(record, &AppointmentMonitor::AppointmentScheduleChanging);
}

void WithAppointmentChanges::BroadcastScheduleChanged(AppointmentRecord* record) {
    Broadcast(record, &AppointmentMonitor::AppointmentScheduleChanged);
}

void WithAppointmentChanges::BroadcastStartTimeChanged(AppointmentRecord* record) {
    Broadcast(record, &AppointmentMonitor::AppointmentStartTimeChanged);
}

void WithAppointmentChanges::BroadcastDurationChanged(AppointmentRecord* record) {
    Broadcast(record, &AppointmentMonitor::AppointmentDurationChanged);
}

void WithAppointmentChanges::BroadcastWishScheduleChanged(AppointmentRecord* record) {
    record->GetContext().BroadcastChangedWishSchedule(
        RefcountedReference<AppointmentRecord>(record));
}

} // namespace Vantrell::Merrow
