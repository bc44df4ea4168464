// The data set's clean-up: purging old completed tasks and destroying the
// deleted records that no sync partner needs any more.
#include "Engine/Context.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/GoverningExistences.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"
#include "STL/AppointmentRecord.h"

namespace {
// Tasks in other states are skipped by the purge together with their sections.
bool IsPurgeWalked(const Wish& wish) {
    const RecordExistence existence = wish->GetRecordExistence();
    return existence == kRecordExists || existence == kRecordArchived;
}
} // namespace

// When archiving, just existing tasks are visited; in the other mode archived ones are too, so
// that they can be deleted in turn.
Wish Context::FirstWishToPurge(RecordExistence mode) {
    if (mode == kRecordArchived) {
        return FindFirstExistingWish();
    }
    OutlineWalk w(FindFirstWish());
    while (w && !IsPurgeWalked(*w)) {
        w.MoveTo(w->NextSection());
    }
    return w && IsPurgeWalked(*w) ? *w : Wish();
}

Wish Context::NextWishToPurge(const Wish& wish, RecordExistence mode) {
    if (mode == kRecordArchived) {
        return wish->NextExisting();
    }
    OutlineWalk w(wish->Next());
    while (w && !IsPurgeWalked(*w)) {
        w.MoveTo(w->NextSection());
    }
    return w && IsPurgeWalked(*w) ? *w : Wish();
}

// Closes the tasks on the stack from the deepest up to the given depth. Children are decided
// before their parent, so a parent knows by its turn whether anything below it was kept. The depth
// must be at least 1, so that the entry at the bottom remains.
void Context::PopPurgeInfo(std::vector<PurgeInfo>& stack, size_t depth, Time horizon, bool& purged,
                           RecordExistence mode) {
    while (stack.size() > depth) {
        const PurgeInfo top = stack.back();
        stack.pop_back();
        const Wish& w = top.mWish;
        if (!top.mRecurring && !top.mHasKeptDescendant && w->IsDone() &&
            w->GetLastDone() <= horizon) {
            if (mode == kRecordArchived) {
                w->ArchiveSection(true);
            } else {
                w->DeleteSection(true);
            }
            w->DestroyIfPossible(false);
            purged = true;
        } else {
            // The entry popped was the child, so the back is now its parent. One kept task thereby
            // keeps its whole line of ancestors.
            stack.back().mHasKeptDescendant = true;
        }
    }
}

void Context::PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode) {
    const Time horizon = Time::Now() - GetPurgeHorizon();
    bool purged = false;
    // Views drop the rows of purged tasks when they hear of it, so the
    // broadcast follows whatever was purged before a failure too.
    auto broadcast = [&] {
        if (purged) {
            GetWishDualChannel().Broadcast(&WishMonitor::PurgedWishes);
        }
    };
    try {
        // The one entry made here stands above the top level, so a top-level task also has a
        // parent entry to report to.
        std::vector<PurgeInfo> stack(1);
        for (OutlineWalk w(FirstWishToPurge(mode)); w; w.MoveTo(NextWishToPurge(*w, mode))) {
            progress.Step();
            const int level = w->GetLevel();
            // Closes what is no longer an ancestor of this task: with entries for levels 1 and 2
            // open, a new task at level 2 closes the old one. A task is thus purged only after the
            // walk has left its section, and the walk needs no links of a purged task.
            PopPurgeInfo(stack, level > 0 ? static_cast<size_t>(level) : 1, horizon, purged, mode);
            PurgeInfo info(*w);
            switch (w->GetScheduleType()) {
            case kScheduleRoutinely:
                info.mRecurring = true;
                break;
            case kScheduleNone:
                // A subtask without a schedule of its own recurs with its parent and is kept like
                // it.
                info.mRecurring = stack.back().mRecurring;
                break;
            case kScheduleByCalendar:
                // A finished task is asked for a later occurrence from when it was last done, an
                // unfinished one from its scheduled time, which is brought up to date first.
                if (w->IsDone()) {
                    info.mRecurring = CanHappenAgain(w->GetWishID(), w->GetLastDone());
                } else {
                    w->UpdateScheduledTime();
                    info.mRecurring = w->GetScheduledTime().IsSet() &&
                                      CanHappenAgain(w->GetWishID(), w->GetScheduledTime());
                }
                break;
            default:
                break;
            }
            stack.push_back(info);
        }
        // The tasks still open at the end have no following task to close them.
        PopPurgeInfo(stack, 1, horizon, purged, mode);
    } catch (...) {
        broadcast();
        throw;
    }
    broadcast();
}

// Destroys deleted records, and archived ones too when forced. Places go first, then appointments,
// then tasks.
void Context::DestroyUnnecessaryRecords(bool force) {
    auto destroyable = [force](RecordExistence existence) {
        return existence == kRecordDeleted || (force && existence == kRecordArchived);
    };
    // Collected first: destroying a record changes the index under the
    // enumerator.
    std::vector<Place> places;
    for (auto e = AllPlaces(); e->IsValid(); e->Next()) {
        if (destroyable(e->GetPlace()->GetRecordExistence())) {
            places.push_back(Place(e->GetPlace()));
        }
    }
    for (const Place& place : places) {
        place->DestroyIfPossible(force);
    }

    std::vector<Appointment> appointments;
    for (auto e = AllAppointmentsByID(); e->IsValid(); e->Next()) {
        if (destroyable(e->GetAppointment()->GetExistence())) {
            appointments.push_back(Appointment(e->GetAppointment()));
        }
    }
    for (const Appointment& appointment : appointments) {
        appointment->DestroyIfPossible(force);
    }

    // Each task's ancestors came before it in the walk, so their answers
    // are known when it is asked about.
    GoverningExistences governing;
    for (OutlineWalk w(FindWish(GetFirstWishID())); w;) {
        if (governing.Of(**w) == kRecordExists) {
            w.MoveTo(w->Next());
            continue;
        }
        // Fetched before the section's first task may be destroyed, as its links may not be usable
        // afterwards.
        Wish next = w->NextSection();
        w->DestroyIfPossible(force);
        // Drops remembered answers that may belong to records just destroyed.
        governing.ForgetAllButExisting();
        w.MoveTo(next);
    }
}
