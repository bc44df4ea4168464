/*
 * Gathers the reports about one appointment as flag bits and carries them out when the scope is
 * destroyed. The constructor pushes the scope on the context and the destructor pops it once the
 * pending work is done, so a report requested ten times goes out once. The schedule-changing
 * report is the exception and is sent straight away.
 */
#include "Engine/WithDelayedAppointmentChanges.h"

#include "Engine/Context.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"

#include <exception>
#include <string>

namespace Vantrell::Merrow {

WithDelayedAppointmentChanges::WithDelayedAppointmentChanges(AppointmentRecord* record)
    : mRecord(record) {
    mRecord->GetContext().PushAppointmentChanges(this);
}

WithDelayedAppointmentChanges::~WithDelayedAppointmentChanges() {
    AppointmentRecord* record = mRecord.Get();
    // A destructor cannot pass an exception on: a monitor that throws ends
    // the pending work, and the scope still leaves the stack.
    try {
        // The order here is fixed, whatever order the setters reported in: repeat details are
        // normalised before a listener looks at them, and the schedule-changed report, which may
        // move the selection, comes last.
        if (mFlags & kNormalize) {
            record->NormalizeRepeatDetails();
        }
        if (mFlags & kStartTimeChanged) {
            // The qualified name runs the base class's immediate form; an unqualified call would
            // land in this class's override and just set the bit again.
            WithAppointmentChanges::BroadcastStartTimeChanged(record);
        }
        if (mFlags & kDurationChanged) {
            WithAppointmentChanges::BroadcastDurationChanged(record);
        }
        if (mFlags & kWishScheduleChanged) {
            WithAppointmentChanges::BroadcastWishScheduleChanged(record);
        }
        if (mFlags & kScheduleChanged) {
            WithAppointmentChanges::BroadcastScheduleChanged(record);
        }
    } catch (const std::exception& error) {
        DebugBlock::Print((std::string("appointment change scope: ") + error.what()).c_str());
    } catch (...) {
        DebugBlock::Print("appointment change scope: unknown exception");
    }
    // Outside the try block, so it also runs after a failure. The record is still alive, because
    // members are destroyed after the destructor's body.
    record->GetContext().PopAppointmentChanges(this);
}

void WithDelayedAppointmentChanges::NormalizeRepeatDetails(AppointmentRecord*) {
    mFlags |= kNormalize;
}

void WithDelayedAppointmentChanges::BroadcastScheduleChanging(AppointmentRecord* record) {
    if (!(mFlags & kScheduleChangingSent)) {
        // Marked before sending, so a listener that causes another change during the broadcast
        // does not trigger a second report.
        mFlags |= kScheduleChangingSent;
        WithAppointmentChanges::BroadcastScheduleChanging(record);
    }
}

void WithDelayedAppointmentChanges::BroadcastScheduleChanged(AppointmentRecord*) {
    mFlags |= kScheduleChanged;
}

void WithDelayedAppointmentChanges::BroadcastStartTimeChanged(AppointmentRecord*) {
    mFlags |= kStartTimeChanged;
}

void WithDelayedAppointmentChanges::BroadcastDurationChanged(AppointmentRecord*) {
    mFlags |= kDurationChanged;
}

void WithDelayedAppointmentChanges::BroadcastWishScheduleChanged(AppointmentRecord*) {
    mFlags |= kWishScheduleChanged;
}

} // namespace Vantrell::Merrow
