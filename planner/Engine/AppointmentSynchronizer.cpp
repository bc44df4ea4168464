/*
 * Supplies the appointment-specific steps of a merge between a local and a remote context.
 * Registration passes the IDs and sync states of both sides' appointments, and the IDs of the
 * annotations each keeps for the other, to the inherited register functions. The remaining steps
 * are given an ID and look the appointment up afresh in one context or both. Local and remote
 * steps mirror each other, so a change to one usually belongs in its twin too.
 */
#include "Engine/AppointmentSynchronizer.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "STL/AppointmentRecord.h"

#include <cstdio>

namespace Vantrell::Merrow {

namespace {

// An event that its identity does not find takes no part: every step of the
// merge finds the events it works on by their identity.
template <typename Register>
void RegisterAppointments(Context& context, std::uint32_t stamp, Register registerRecord) {
    // ID 0 names no appointment, so the walk begins with the first. The callback must not add or
    // remove appointments, because the enumerator needs an unchanged index.
    for (auto appointments = context.AllAppointmentsAfter(0); appointments->IsValid();
         appointments->Next()) {
        AppointmentRecord* appointment = appointments->GetAppointment();
        if (!context.FindAppointment(appointment->GetAppointmentID())) {
            std::fprintf(stderr,
                         "Merrow: an event was left out of the merge: its identity (%llu) finds "
                         "no event\n",
                         static_cast<unsigned long long>(appointment->GetAppointmentID()));
            continue;
        }
        registerRecord(appointment->GetAppointmentID(), appointment->GetSyncStatus(stamp));
    }
}

template <typename Register>
void RegisterAnnotations(Context& context, ContextID partner, Register registerAnnotation) {
    for (auto annotations = context.AllAppointmentAnnotations(); annotations->IsValid();
         annotations->Next()) {
        AppointmentRecord* annotation = annotations->GetAppointment();
        if (annotation->GetContextID() != partner) {
            continue;
        }
        AppointmentRecord* appointment = annotation->GetAnnotatedAppointment();
        // An annotation counts only while its appointment is present and in the existing state;
        // one left behind by a deleted or archived appointment is passed over.
        if (appointment != nullptr && appointment->GetExistence() == kRecordExists) {
            registerAnnotation(annotation->GetAppointmentID());
        }
    }
}

void CopyAppointment(Context& from, Context& to, AppointmentID id) {
    const Context::Appointment source = from.FindAppointment(id);
    if (!source) {
        return;
    }
    // Creating under the source's ID keeps the pair findable by one identity on both sides. The
    // context takes that ID last, whereas AppointmentDatabase takes it first. CopyFrom then runs
    // for new and old targets alike, since creation receives no more than task, start,
    // specific-time flag and ID.
    Context::Appointment target = to.FindAppointment(id);
    if (!target) {
        target = to.CreateAppointment(source->GetWishID(), source->GetStartTime(),
                                      source->IsSpecificTime(), id);
    }
    target->CopyFrom(source);
}

} // namespace

void AppointmentSynchronizer::RegisterModifiedLocalRecords() {
    RegisterAppointments(mLocalContext, mLocalStamp, [this](RecordID id, SyncStatus status) {
        RegisterLocalRecord(id, status);
    });
}

void AppointmentSynchronizer::RegisterModifiedRemoteRecords() {
    RegisterAppointments(mRemoteContext, mRemoteStamp, [this](RecordID id, SyncStatus status) {
        RegisterRemoteRecord(id, status);
    });
}

// The partner IDs are crossed on purpose: each context files its annotations under the other one's
// ID.
void AppointmentSynchronizer::RegisterAllAnnotations() {
    RegisterAnnotations(mLocalContext, GetRemoteContextID(),
                        [this](RecordID id) { RegisterLocalAnnotation(id); });
    RegisterAnnotations(mRemoteContext, GetLocalContextID(),
                        [this](RecordID id) { RegisterRemoteAnnotation(id); });
}

void AppointmentSynchronizer::CopyRemoteToLocal(RecordID id) {
    CopyAppointment(mRemoteContext, mLocalContext, id);
}

void AppointmentSynchronizer::CopyLocalToRemote(RecordID id) {
    CopyAppointment(mLocalContext, mRemoteContext, id);
}

bool AppointmentSynchronizer::RecordsConflict(RecordID id) {
    const Context::Appointment local = mLocalContext.FindAppointment(id);
    const Context::Appointment remote = mRemoteContext.FindAppointment(id);
    // With the appointment on one side only there is nothing to compare, so this is no conflict.
    if (!local || !remote) {
        return false;
    }
    if (local->GetDuration() != remote->GetDuration() ||
        local->IsSpecificTime() != remote->IsSpecificTime()) {
        return true;
    }
    // Testing the local flag is enough, as the flags were found equal above. Without a specific
    // time only the date counts: 09:00 and 14:00 on the same day agree, but conflict when both
    // times are specific.
    if (local->IsSpecificTime()
            ? local->GetStartTime() != remote->GetStartTime()
            : local->GetStartTime().DateOnly() != remote->GetStartTime().DateOnly()) {
        return true;
    }
    return local->GetRepeatType() != remote->GetRepeatType() ||
           local->GetRepeatFrequency() != remote->GetRepeatFrequency() ||
           local->GetRepeatLastTime() != remote->GetRepeatLastTime() ||
           local->GetRepeatDaysOfWeek() != remote->GetRepeatDaysOfWeek() ||
           local->GetRepeatStartOfWeek() != remote->GetRepeatStartOfWeek() ||
           local->GetRepeatOccurrence() != remote->GetRepeatOccurrence() ||
           local->GetExceptions() != remote->GetExceptions() ||
           Context::StringsDifferForSync(local->GetNotes(), local->NoteIsMaximumLength(),
                                         remote->GetNotes(), remote->NoteIsMaximumLength());
}

// The ID must resolve in the context being changed, because the lookup's result is used untested;
// the same goes for the five steps that follow.
void AppointmentSynchronizer::ArchiveLocalRecord(RecordID id) {
    mLocalContext.FindAppointment(id)->Archive();
}

void AppointmentSynchronizer::ArchiveRemoteRecord(RecordID id) {
    mRemoteContext.FindAppointment(id)->Archive();
}

void AppointmentSynchronizer::DeleteLocalRecord(RecordID id) {
    mLocalContext.FindAppointment(id)->Delete();
}

void AppointmentSynchronizer::DeleteRemoteRecord(RecordID id) {
    mRemoteContext.FindAppointment(id)->Delete();
}

void AppointmentSynchronizer::UndeleteLocalRecord(RecordID id) {
    mLocalContext.FindAppointment(id)->Undelete();
}

void AppointmentSynchronizer::UndeleteRemoteRecord(RecordID id) {
    mRemoteContext.FindAppointment(id)->Undelete();
}

// Each side stores the other side's appointment, not its own, as the shadow copy for that partner,
// and only if it supports annotations.
void AppointmentSynchronizer::CreateAnnotations(RecordID id) {
    const Context::Appointment local = mLocalContext.FindAppointment(id);
    const Context::Appointment remote = mRemoteContext.FindAppointment(id);
    if (SupportsLocalAnnotations()) {
        mLocalContext.AddAnnotation(remote.Get(), GetRemoteContextID());
    }
    if (SupportsRemoteAnnotations()) {
        mRemoteContext.AddAnnotation(local.Get(), GetLocalContextID());
    }
}

// The sides are handled independently, so an appointment gone from one context still loses its
// annotation in the other.
void AppointmentSynchronizer::RemoveAnnotations(RecordID id) {
    if (const Context::Appointment local = mLocalContext.FindAppointment(id)) {
        mLocalContext.RemoveAnnotation(local.Get(), GetRemoteContextID());
    }
    if (const Context::Appointment remote = mRemoteContext.FindAppointment(id)) {
        mRemoteContext.RemoveAnnotation(remote.Get(), GetLocalContextID());
    }
}

bool AppointmentSynchronizer::IsAnnotatedLocally(RecordID id) {
    return static_cast<bool>(mLocalContext.FindAppointmentAnnotation(id, GetRemoteContextID()));
}

bool AppointmentSynchronizer::IsAnnotatedRemotely(RecordID id) {
    return static_cast<bool>(mRemoteContext.FindAppointmentAnnotation(id, GetLocalContextID()));
}

} // namespace Vantrell::Merrow
