// The data set's operations on appointments: the stack of delayed change
// scopes, splitting a series and cutting out an occurrence, a task's next
// and previous occurrence, the existence of all of a task's appointments,
// and the events that touch a range of time.
#include "Engine/Context.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/AppointmentMonitor.h"
#include "Engine/ContextEventEnumerator.h"
#include "Engine/MerrowPrefs.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Engine/WithDelayedAppointmentChanges.h"
#include "Platform/FocusedChannel.h"
#include "Platform/UIChannel.h"
#include "STL/AppointmentRecord.h"

#include "Platform/DualChannel.h"

#include <vector>

using Vantrell::Merrow::WithAppointmentChanges;
using Vantrell::Merrow::WithDelayedAppointmentChanges;

namespace {
// The appointments of a task that take part in its schedule.
std::vector<RefcountedReference<AppointmentRecord>> ScheduledAppointments(Context& context,
                                                                          WishID wish) {
    // Deleted, archived and template appointments are left out here, so the NextOccurrence and
    // PrevOccurrence overloads that report the appointment never offer one of them.
    std::vector<RefcountedReference<AppointmentRecord>> appointments;
    for (auto e = context.AppointmentsForWish(wish); e->IsValid(); e->Next()) {
        AppointmentRecord* appointment = e->GetAppointment();
        if (appointment->GetExistence() == kRecordExists && !appointment->IsTemplate()) {
            appointments.emplace_back(appointment);
        }
    }
    return appointments;
}

// Takes the records in whatever state they are, templates included; callers that care test the
// existence themselves. The vector holds counted references, so the loops over it do not depend on
// the enumerator while the records change.
std::vector<RefcountedReference<AppointmentRecord>> AllOf(Context& context, WishID wish) {
    std::vector<RefcountedReference<AppointmentRecord>> appointments;
    for (auto e = context.AppointmentsForWish(wish); e->IsValid(); e->Next()) {
        appointments.emplace_back(e->GetAppointment());
    }
    return appointments;
}
} // namespace

AppointmentID Context::NewAppointmentID() {
    AppointmentID id = 0;
    // Draws again on 0 and on an ID that FindAppointment already knows. 0 is also the value that
    // AllAppointmentsByID hands over as the point to start after.
    do {
        id = GetRandomNumber();
    } while (id == 0 || FindAppointment(id));
    return id;
}

std::uint32_t Context::CountExistingAppointments() {
    std::uint32_t count = 0;
    // Nothing is cached: each call walks every appointment, so the cost grows with the size of the
    // data set.
    for (auto e = AllAppointmentsByID(); e->IsValid(); e->Next()) {
        if (e->GetAppointment()->GetExistence() == kRecordExists) {
            ++count;
        }
    }
    return count;
}

std::unique_ptr<AppointmentEnumerator> Context::AllAppointmentsByID() {
    return AllAppointmentsAfter(0);
}

bool Context::HasAnyPlaceAnnotations() {
    return AllPlaceAnnotations()->IsValid();
}

// With a WishScheduleBatch open the task is only noted; otherwise it is recomputed and announced
// at once. The set keeps out duplicates and the vector keeps the order of the first change:
// changes to tasks 5, 9 and 5 again leave 5, 9 pending.
void Context::BroadcastChangedWishSchedule(RefcountedReference<AppointmentRecord> appointment) {
    if (mWishScheduleBatches > 0) {
        const WishID id = appointment->GetWishID();
        if (mWishSchedulesPendingSet.insert(id).second) {
            mWishSchedulesPending.push_back(id);
        }
        return;
    }
    const Wish wish = FindWish(appointment->GetWishID());
    if (!wish) {
        return;
    }
    // The scheduled time is brought up to date before the broadcast, so that a listener asking the
    // task for it gets the new value.
    wish->UpdateScheduledTime();
    GetWishDualChannel().Broadcast(&WishMonitor::ChangedWishSchedule, wish);
}

// Batches nest by counting. While the count is above 0, BroadcastChangedWishSchedule announces
// nothing itself.
Context::WishScheduleBatch::WishScheduleBatch(Context& context)
    : mContext(context) {
    ++mContext.mWishScheduleBatches;
}

// Reached with mOpen still set only when Finish was not called, as when an exception leaves the
// scope. The outermost batch then drops the pending tasks unannounced; an inner one leaves them to
// the batch around it.
Context::WishScheduleBatch::~WishScheduleBatch() {
    if (mOpen && --mContext.mWishScheduleBatches == 0) {
        mContext.mWishSchedulesPending.clear();
        mContext.mWishSchedulesPendingSet.clear();
    }
}

// A second call does nothing, and the destructor does not count down again afterwards. With two
// batches open, the first Finish takes the count from 2 to 1 and returns; the second takes it to 0
// and sends one broadcast for each pending task.
void Context::WishScheduleBatch::Finish() {
    if (!mOpen) {
        return;
    }
    mOpen = false;
    if (--mContext.mWishScheduleBatches > 0) {
        return;
    }
    // The list is taken out of the context before anything is sent. The count is already 0, so a
    // listener may change schedules or open a batch of its own without disturbing this loop.
    const std::vector<WishID> pending = std::move(mContext.mWishSchedulesPending);
    mContext.mWishSchedulesPending.clear();
    mContext.mWishSchedulesPendingSet.clear();
    for (const WishID id : pending) {
        // Tasks are noted by ID, not by reference, so one that can no longer be found by now is
        // passed over.
        if (const Wish wish = mContext.FindWish(id)) {
            wish->UpdateScheduledTime();
            mContext.GetWishDualChannel().Broadcast(&WishMonitor::ChangedWishSchedule, wish);
        }
    }
}

// Delayed change scopes.

WithAppointmentChanges& Context::GetAppointmentChanges(AppointmentRecord* appointment) {
    // Looks for a scope open for this very record, from the newest to the oldest. An appointment
    // without one gets the shared mAppointmentChanges.
    for (WithDelayedAppointmentChanges* scope = mAppointmentChangesTop; scope;
         scope = scope->GetNext()) {
        if (scope->GetRecord() == appointment) {
            return *scope;
        }
    }
    return mAppointmentChanges;
}

// A record has at most one scope in the list. A nested scope for the same record is not linked, so
// its changes keep going to the scope that was there first.
void Context::PushAppointmentChanges(WithDelayedAppointmentChanges* scope) {
    for (WithDelayedAppointmentChanges* s = mAppointmentChangesTop; s; s = s->GetNext()) {
        if (s->GetRecord() == scope->GetRecord()) {
            return;
        }
    }
    scope->SetNext(mAppointmentChangesTop);
    mAppointmentChangesTop = scope;
}

// Only the top can be taken off, so linked scopes must end in the reverse order of their start.
// For a scope that PushAppointmentChanges did not link, this call changes nothing.
void Context::PopAppointmentChanges(WithDelayedAppointmentChanges* scope) {
    if (mAppointmentChangesTop == scope) {
        mAppointmentChangesTop = scope->GetNext();
    }
}

// Splitting and exceptions.

RefcountedReference<AppointmentRecord> Context::CreateSplitAppointment(
    AppointmentID id, RefcountedReference<AppointmentRecord> appointment, Time splitTime) {
    RefcountedReference<AppointmentRecord> copy;
    {
        // The copy's intermediate edits are nobody's business: listeners
        // hear of it once, complete.
        FocusedChannel<AppointmentMonitor>::SuppressBroadcasts quiet(GetAppointmentUIChannel());
        copy = CopyAppointment(id, appointment.Get());
        copy->SetStartTime(splitTime);
        // The copy must take over the old end of the series before the original is shortened
        // below; in the other order both halves would stop at the split.
        copy->SetRepeatLastTime(appointment->GetRepeatLastTime());
        copy->SetNotes(appointment->GetNotes());
    }
    // The series ends with its last occurrence before the split; when it has
    // none, on the day before (an end of 0 would mean no end at all).
    const Time last = appointment->PrevOccurrence(splitTime);
    // Example: a daily 09:00 series split at 10 March 09:00 ends with the occurrence of 9 March.
    // Split at its very first occurrence, it has no earlier one and gets 9 March 00:00 as its end,
    // which lies before its start.
    appointment->SetRepeatLastTime(last.IsSet() ? last : splitTime.DateOnly() - Minutes(1440));
    BroadcastChangedWishSchedule(copy);
    GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::CreatedAppointment, copy);
    return copy;
}

RefcountedReference<AppointmentRecord> Context::CreateExceptionAppointment(
    AppointmentID id, RefcountedReference<AppointmentRecord> appointment, Time occurrence) {
    // The original gives up the occurrence first, then the copy takes its place as a single
    // appointment. The given time is not checked against the series, so the caller must pass a
    // real occurrence.
    appointment->AddException(occurrence);
    RefcountedReference<AppointmentRecord> copy;
    {
        FocusedChannel<AppointmentMonitor>::SuppressBroadcasts quiet(GetAppointmentUIChannel());
        copy = CopyAppointment(id, appointment.Get());
        copy->SetRepeatType(kRepeatNone);
        copy->SetStartTime(occurrence);
        // The original now excludes exactly this time. A copy that kept such an entry would
        // exclude its own only occurrence.
        copy->SetExceptions({});
        copy->SetNotes(appointment->GetNotes());
    }
    BroadcastChangedWishSchedule(copy);
    GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::CreatedAppointment, copy);
    return copy;
}

// Occurrences of a task.

Time Context::NextOccurrence(WishID wish, Time after,
                             RefcountedReference<AppointmentRecord>& appointment) {
    // Cleared first, so that an unset result always comes with a null appointment.
    appointment = nullptr;
    Time earliest;
    for (const auto& candidate : ScheduledAppointments(*this, wish)) {
        const Time next = candidate->NextOccurrence(after, true);
        // The strict comparison lets the first appointment found win when two have the same next
        // time.
        if (next.IsSet() && (!earliest.IsSet() || next < earliest)) {
            earliest = next;
            appointment = candidate;
        }
    }
    return earliest;
}

Time Context::NextOccurrence(WishID wish, Time after) {
    // AllOf is enough here, since the overload for a span leaves out deleted records and templates
    // itself.
    return NextOccurrence(AllOf(*this, wish), after);
}

// Serves callers that already hold the appointments and want to ask for several times without
// collecting them again. The entries must not be null.
Time Context::NextOccurrence(std::span<const Appointment> appointments, Time after) {
    Time earliest;
    for (const auto& candidate : appointments) {
        if (candidate->GetExistence() != kRecordExists || candidate->IsTemplate()) {
            continue;
        }
        const Time next = candidate->NextOccurrence(after, true);
        if (next.IsSet() && (!earliest.IsSet() || next < earliest)) {
            earliest = next;
        }
    }
    return earliest;
}

// The mirror image of NextOccurrence: it keeps the latest of the candidates' previous occurrences,
// and again the first one found on a tie.
Time Context::PrevOccurrence(WishID wish, Time before,
                             RefcountedReference<AppointmentRecord>& appointment) {
    appointment = nullptr;
    Time latest;
    for (const auto& candidate : ScheduledAppointments(*this, wish)) {
        const Time previous = candidate->PrevOccurrence(before);
        if (previous.IsSet() && (!latest.IsSet() || previous > latest)) {
            latest = previous;
            appointment = candidate;
        }
    }
    return latest;
}

bool Context::CanHappenAgain(WishID wish, Time after) {
    return NextOccurrence(wish, after).IsSet();
}

void Context::ExistingAppointmentsForWish(
    WishID wish, std::vector<RefcountedReference<AppointmentRecord>>& appointments) {
    // Appends to the caller's vector without clearing it. Templates are included, unlike in
    // ScheduledAppointments.
    for (auto e = AppointmentsForWish(wish); e->IsValid(); e->Next()) {
        if (e->GetAppointment()->GetExistence() == kRecordExists) {
            appointments.emplace_back(e->GetAppointment());
        }
    }
}

// Existence of a task's appointments. Each collects the appointments first:
// the records' broadcasts may reach code that changes the indexes.

void Context::DeleteAppointmentsForWish(WishID wish) {
    for (const auto& appointment : AllOf(*this, wish)) {
        appointment->Delete();
    }
}

void Context::ArchiveAppointmentsForWish(WishID wish) {
    for (const auto& appointment : AllOf(*this, wish)) {
        // Only existing records are archived; one that was deleted before keeps that state.
        if (appointment->GetExistence() == kRecordExists) {
            appointment->Archive();
        }
    }
}

void Context::UndeleteAppointmentsForWish(WishID wish) {
    for (const auto& appointment : AllOf(*this, wish)) {
        appointment->Undelete();
    }
}

void Context::DestroyAppointmentsForWish(WishID wish) {
    for (const auto& appointment : AllOf(*this, wish)) {
        appointment->Destroy();
    }
}

void Context::DeleteAndDestroyAppointmentsForWish(WishID wish) {
    std::vector<RefcountedReference<AppointmentRecord>> existing;
    // Takes the existing appointments only, so records deleted earlier are not touched, whereas
    // DestroyAppointmentsForWish goes through all of them.
    ExistingAppointmentsForWish(wish, existing);
    for (const auto& appointment : existing) {
        appointment->DeleteAndDestroyIfPossible();
    }
}

// Events in a range.

Context::EventEnumerator::EventEnumerator(Context& context, Time start, Time end,
                                          WishFilter& filter)
    : EventEnumerator(context, start, end, &filter, 0, context.AllAppointmentsByID(), true) {}

Context::EventEnumerator::EventEnumerator(Context& context, Time start, Time end,
                                          WishFilter* filter, WishID wish,
                                          std::unique_ptr<AppointmentEnumerator> appointments,
                                          bool effectiveStart)
    : mContext(context)
    , mFilter(filter)
    , mStart(start)
    , mEnd(end)
    , mWish(wish)
    , mAppointments(std::move(appointments))
    , mEffectiveStart(effectiveStart) {
    // Moves to the first match at once, so IsValid and the getters can be used before any call of
    // Next. The filter is kept as a pointer and must outlive the enumerator.
    Position();
}

Context::EventEnumerator::~EventEnumerator() = default;

bool Context::EventEnumerator::IsValid() const {
    // Position stops either on a match or at the end of the walk, so the validity of the inner
    // enumerator is enough.
    return mAppointments->IsValid();
}

void Context::EventEnumerator::Next() {
    // The step comes before Position, which would otherwise find the same appointment again. For
    // this reason a repeating appointment yields one event, even when several of its occurrences
    // touch the range.
    mAppointments->Next();
    Position();
}

AppointmentRecord* Context::EventEnumerator::GetAppointment() const {
    return mAppointments->GetAppointment();
}

Time Context::EventEnumerator::GetAppointmentStartTime() const {
    return mCurrentStart;
}

void Context::EventEnumerator::Position() {
    for (; mAppointments->IsValid(); mAppointments->Next()) {
        const AppointmentRecord* appointment = mAppointments->GetAppointment();
        if (appointment->GetExistence() != kRecordExists ||
            (mFilter && !mFilter->Accepts(appointment->GetWishID()))) {
            continue;
        }
        // An appointment of no length counts as one minute long, so that it can still overlap a
        // range. The 64-bit type also keeps the sum below from overflowing.
        const std::int64_t length = std::max<std::int32_t>(appointment->GetDuration(), 1);
        // The search begins one length before the range, to catch an occurrence already running
        // when the range starts.
        const Time next = appointment->NextOccurrence(
            mStart - Minutes(static_cast<std::int32_t>(length)), mEffectiveStart);
        // Both ends are exclusive. For a range from 10:00 to 11:00 and a length of 30 minutes, a
        // start at 09:45 passes, since it runs until 10:15; one at 09:30 ends just as the range
        // begins and fails, as does one at 11:00.
        if (next.IsSet() && mStart.GetValue() < next.GetValue() + length && next < mEnd) {
            mCurrentStart = next;
            return;
        }
    }
    // Past the last event the start time is unset rather than left at that of the previous one.
    mCurrentStart = Time();
}

std::unique_ptr<Context::EventEnumerator> Context::EventsInRange(Time start, Time end,
                                                                 bool effectiveStart) {
    return std::unique_ptr<EventEnumerator>(
        new EventEnumerator(*this, start, end, nullptr, 0, AllAppointmentsByID(), effectiveStart));
}

std::unique_ptr<Context::EventEnumerator> Context::EventsInRange(Time start, Time end,
                                                                 WishID wish) {
    // A task of 0 stands for all tasks.
    auto appointments = wish ? AppointmentsForWish(wish) : AllAppointmentsByID();
    return std::unique_ptr<EventEnumerator>(
        new EventEnumerator(*this, start, end, nullptr, wish, std::move(appointments), true));
}
