/*
 * Reports an appointment's changes at once. The broadcasts wrap the record in a counted reference
 * and send one callback on the appointment channel of the record's own context. The
 * schedule-changed report goes further: after its broadcast it may move the selection to the
 * nearest occurrence. Normalising and the wish schedule update are passed straight on to the
 * record and its context.
 */
#include "Engine/WithAppointmentChanges.h"

#include "Engine/AppointmentMonitor.h"
#include "Engine/Context.h"
#include "STL/AppointmentRecord.h"

namespace Vantrell::Merrow {

namespace {
void Broadcast(AppointmentRecord* record,
               void (AppointmentMonitor::*callback)(AppointmentMonitor::Appointment)) {
    const RefcountedReference<AppointmentRecord> appointment(record);
    record->GetContext().GetAppointmentUIChannel().Broadcast(callback, appointment);
}

// The occurrence nearest to the time: the earlier one when both are equally
// near; the effective start when the series has none.
Time NearestOccurrence(const AppointmentRecord& record, Time time) {
    const Time previous = record.PrevOccurrence(time);
    const Time next = record.NextOccurrence(time, true);
    if (!previous.IsSet() && !next.IsSet()) {
        return record.GetEffectiveStartTime();
    }
    if (!next.IsSet()) {
        return previous;
    }
    if (!previous.IsSet()) {
        return next;
    }
    // For a time of 10:00 with occurrences at 9:00 and 12:00, the distances are one and two hours,
    // so 9:00 is returned.
    return (next - time).abs() < (time - previous).abs() ? next : previous;
}
} // namespace

void WithAppointmentChanges::NormalizeRepeatDetails(AppointmentRecord* record) {
    record->NormalizeRepeatDetails();
}

void WithAppointmentChanges::BroadcastScheduleChanging(AppointmentRecord* record) {
    Broadcast(record, &AppointmentMonitor::AppointmentScheduleChanging);
}

void WithAppointmentChanges::BroadcastScheduleChanged(AppointmentRecord* record) {
    // Held for the whole method: the broadcast runs monitors that may drop their own references,
    // and the record is still used afterwards.
    const RefcountedReference<AppointmentRecord> appointment(record);
    Broadcast(record, &AppointmentMonitor::AppointmentScheduleChanged);
    // The selection stays on an occurrence of the changed series.
    Context& context = record->GetContext();
    // Looked up after the broadcast, so a selection that a monitor has just moved is the one
    // tested.
    const Selection& selection = context.GetSelection();
    if (selection.GetAppointment() != appointment) {
        return;
    }
    const Time selected = selection.GetTime();
    if (record->OccursAt(selected)) {
        return;
    }
    context.Select(appointment, NearestOccurrence(*record, selected), true);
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
