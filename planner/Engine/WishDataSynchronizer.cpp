/*
 * Supplies the task-specific steps of a merge between a local and a remote data set, in which a
 * task has the same ID on both sides. Registration reports the tasks of each side with their sync
 * status, and the annotations each side keeps about the other. The remaining overrides then act on
 * one ID at a time: they compare, copy, archive, delete, undelete or annotate. Tasks found in a
 * deleted part during registration are noted in a list per side, which Finish goes through once
 * the base class has finished.
 */
#include "Engine/WishDataSynchronizer.h"

#include "Engine/Context.h"
#include "Engine/GoverningExistences.h"
#include "Engine/NewWishes.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"

#include <cmath>

namespace Vantrell::Merrow {

namespace {

// A task in a deleted part of the outline counts as unchanged and loses its
// annotations: whatever the partner did to it wins.
template <typename Register>
void RegisterWishes(Context& context, std::uint32_t stamp, std::vector<WishID>& inDeletedPart,
                    Register registerRecord) {
    const bool annotations = context.HasAnyWishAnnotations();
    // Removing annotations changes no task.
    GoverningExistences governing;
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish wish = wishes->GetWish();
        auto status = static_cast<SyncStatus>(wish->GetSyncStatus(stamp));
        // Only a change or an annotation has anything to lose here, so the
        // walk up the ancestors is spared for the rest.
        if ((annotations || (status & Synchronizer::kChanged) != 0) &&
            governing.Of(*wish) == kRecordDeleted) {
            // Trades the changed bit for the unchanged one and leaves the other status bits as
            // they were.
            status = static_cast<SyncStatus>((status & ~Synchronizer::kChanged) |
                                             Synchronizer::kUnchanged);
            context.RemoveAllAnnotationsFor(wish.Get());
            inDeletedPart.push_back(wish->GetWishID());
        }
        registerRecord(wish->GetWishID(), status);
    }
}

template <typename Register>
void RegisterAnnotations(Context& context, ContextID partner, Register registerAnnotation) {
    // Skips annotations kept for other partners, and those whose task is missing or lies in a part
    // of the outline that does not exist any more, so a task in a deleted part brings no
    // annotation into the merge.
    GoverningExistences governing;
    for (auto annotations = context.AllWishAnnotations(); annotations->IsValid();
         annotations->Next()) {
        const Wish annotation = annotations->GetWish();
        if (annotation->GetContextID() != partner) {
            continue;
        }
        const Wish wish = annotation->GetAnnotatedWish();
        if (wish && governing.Of(*wish) == kRecordExists) {
            registerAnnotation(annotation->GetWishID());
        }
    }
}

// Overwrites the target's data in place, making the task under the same ID first if it is missing.
// With a list in `made` the new task stays outside the outline and its ID is noted there; with
// null it joins the outline at once. An ID the source lacks changes nothing.
void CopyWish(Context& from, Context& to, WishID id, NewWishes* made) {
    const Wish source = from.FindWish(id);
    if (!source) {
        return;
    }
    Wish target = to.FindWish(id);
    if (!target) {
        if (made != nullptr) {
            target = to.CreateBlankWishOutside(id);
            made->Add(id);
        } else {
            target = to.CreateBlankWish(id);
        }
    }
    target->CopyDataFrom(source);
}

// The taker gets the giver's completion state.
void TakeDoneState(const Wish& taker, const Wish& giver) {
    taker->SetWishPrevDone(giver->GetPrevDone());
    taker->SetWishPrevCredits(giver->GetPrevCredits());
    taker->SetWishIsDone(giver->IsDone());
    taker->SetWishLastDone(giver->GetLastDone());
}

} // namespace

bool WishDataSynchronizer::DifferByMoreThanEpsilon(double a, double b) {
    // The comparison is strict, so a difference of exactly kEpsilon still counts as equal: 1.0 and
    // 1.001 agree, 1.0 and 1.002 differ.
    return std::fabs(a - b) > kEpsilon;
}

void WishDataSynchronizer::RegisterModifiedLocalRecords() {
    RegisterWishes(mLocalContext, mLocalStamp, mLocalInDeletedPart,
                   [this](RecordID id, SyncStatus status) { RegisterLocalRecord(id, status); });
}

void WishDataSynchronizer::RegisterModifiedRemoteRecords() {
    RegisterWishes(mRemoteContext, mRemoteStamp, mRemoteInDeletedPart,
                   [this](RecordID id, SyncStatus status) { RegisterRemoteRecord(id, status); });
}

void WishDataSynchronizer::RegisterAllAnnotations() {
    // The IDs are crossed on purpose: an annotation is filed under the context ID of the partner,
    // so the local data set is searched for the remote's ID and the other way round.
    RegisterAnnotations(mLocalContext, GetRemoteContextID(),
                        [this](RecordID id) { RegisterLocalAnnotation(id); });
    RegisterAnnotations(mRemoteContext, GetLocalContextID(),
                        [this](RecordID id) { RegisterRemoteAnnotation(id); });
}

void WishDataSynchronizer::CopyRemoteToLocal(RecordID id) {
    CopyWish(mRemoteContext, mLocalContext, id, mLocalNew);
}

void WishDataSynchronizer::CopyLocalToRemote(RecordID id) {
    CopyWish(mLocalContext, mRemoteContext, id, mRemoteNew);
}

// More than a test: it can write to both data sets through TakeDoneState, so calling it has
// lasting effects. A task missing on either side has nothing to conflict with.
bool WishDataSynchronizer::RecordsConflict(RecordID id) {
    const Wish local = mLocalContext.FindWish(id);
    const Wish remote = mRemoteContext.FindWish(id);
    if (!local || !remote) {
        return false;
    }
    if (DifferByMoreThanEpsilon(local->GetCreditIncrement(), remote->GetCreditIncrement()) ||
        DifferByMoreThanEpsilon(local->GetDesiredCredits(), remote->GetDesiredCredits())) {
        return true;
    }
    // Hues are compared only when both sides support them; otherwise a side without hues would
    // conflict over a value it cannot hold.
    if (local->IsHueSupported() && remote->IsHueSupported() &&
        (local->GetHue() != remote->GetHue() ||
         local->GetHueIsUserDefined() != remote->GetHueIsUserDefined())) {
        return true;
    }
    if (Context::StringsDifferForSync(local->GetNotes(), local->NoteIsMaximumLength(),
                                      remote->GetNotes(), remote->NoteIsMaximumLength()) ||
        DifferByMoreThanEpsilon(local->GetImportance(), remote->GetImportance())) {
        return true;
    }
    // The done state is settled before the remaining fields are compared, so it already agrees on
    // both sides even if one of those fields then reports a conflict. With a local last-done time
    // of Monday and a remote one of Tuesday, the local task takes the remote state.
    if (local->GetLastDone() <= remote->GetLastDone()) {
        TakeDoneState(local, remote);
    } else {
        TakeDoneState(remote, local);
    }
    if (local->IsStaged() != remote->IsStaged() || local->GetLeadTime() != remote->GetLeadTime() ||
        Context::StringsDifferForSync(local->GetName(), local->NameIsMaximumLength(),
                                      remote->GetName(), remote->NameIsMaximumLength()) ||
        local->GetPeriod() != remote->GetPeriod() || local->GetPlaceID() != remote->GetPlaceID() ||
        local->GetScheduleType() != remote->GetScheduleType()) {
        return true;
    }
    // The schedule types are equal by this point, so looking at the local one is enough. For other
    // types a differing scheduled time is no conflict.
    return local->GetScheduleType() == kScheduleByDueDate &&
           local->GetScheduledTime() != remote->GetScheduledTime();
}

void WishDataSynchronizer::Finish() {
    // The base class goes first, so the copies below have the last word over what it did to these
    // tasks.
    Synchronizer::Finish();
    // Copying data changes no task's existence or parent.
    GoverningExistences local;
    for (WishID id : mLocalInDeletedPart) {
        const Wish wish = mLocalContext.FindWish(id);
        // Copying sets only the fields that differ.
        if (local.Of(*wish) != kRecordDeleted && mRemoteContext.FindWish(id)) {
            // The partner is known to have the task here, so this copy updates it and never makes
            // a new one.
            CopyLocalToRemote(id);
        }
    }
    GoverningExistences remote;
    // The order of the two loops matters for a task on both lists that has left the deleted part
    // on both sides: the first loop has already given the remote task the local data, so the local
    // edit stands.
    for (WishID id : mRemoteInDeletedPart) {
        const Wish wish = mRemoteContext.FindWish(id);
        if (remote.Of(*wish) != kRecordDeleted && mLocalContext.FindWish(id)) {
            CopyRemoteToLocal(id);
        }
    }
}

// The ID must be in the local data set, since the handle is used without a test. The same holds,
// each for its own side, for the archive, delete and undelete methods that follow.
void WishDataSynchronizer::ArchiveLocalRecord(RecordID id) {
    mLocalContext.FindWish(id)->ArchiveSection(false);
}

void WishDataSynchronizer::ArchiveRemoteRecord(RecordID id) {
    mRemoteContext.FindWish(id)->ArchiveSection(false);
}

void WishDataSynchronizer::DeleteLocalRecord(RecordID id) {
    mLocalContext.FindWish(id)->DeleteSection(false);
}

void WishDataSynchronizer::DeleteRemoteRecord(RecordID id) {
    mRemoteContext.FindWish(id)->DeleteSection(false);
}

void WishDataSynchronizer::UndeleteLocalRecord(RecordID id) {
    mLocalContext.FindWish(id)->Undelete(false);
}

void WishDataSynchronizer::UndeleteRemoteRecord(RecordID id) {
    mRemoteContext.FindWish(id)->Undelete(false);
}

// Each side is handed the other side's task, filed under the other's context ID, so both versions
// can be kept. The ID must be present on both sides.
void WishDataSynchronizer::CreateAnnotations(RecordID id) {
    const Wish local = mLocalContext.FindWish(id);
    const Wish remote = mRemoteContext.FindWish(id);
    if (SupportsLocalAnnotations()) {
        mLocalContext.AddAnnotation(remote.Get(), GetRemoteContextID());
        // Replaces a "none" that MayHaveAnnotations may have stored earlier; without this, a later
        // RemoveAnnotations would pass over the annotation just added.
        mLocalMayHaveAnnotations = true;
    }
    if (SupportsRemoteAnnotations()) {
        mRemoteContext.AddAnnotation(local.Get(), GetLocalContextID());
        mRemoteMayHaveAnnotations = true;
    }
}

bool WishDataSynchronizer::MayHaveAnnotations(Context& context, std::optional<bool>& known) {
    // Asked once: in a SQLite file the question reads the whole table. Only
    // this merge adds annotations meanwhile, and it says so above.
    if (!known) {
        // An empty optional means not asked yet, which a plain false could not tell apart from
        // "has none".
        known = context.HasAnyWishAnnotations();
    }
    return *known;
}

// The stored answers are not set back to false when annotations go, so a true may be out of date;
// that costs only a lookup that removes nothing.
void WishDataSynchronizer::RemoveAnnotations(RecordID id) {
    if (MayHaveAnnotations(mLocalContext, mLocalMayHaveAnnotations)) {
        if (const Wish local = mLocalContext.FindWish(id)) {
            mLocalContext.RemoveAnnotation(local.Get(), GetRemoteContextID());
        }
    }
    if (MayHaveAnnotations(mRemoteContext, mRemoteMayHaveAnnotations)) {
        if (const Wish remote = mRemoteContext.FindWish(id)) {
            mRemoteContext.RemoveAnnotation(remote.Get(), GetLocalContextID());
        }
    }
}

// An annotation left by a merge with some other partner does not count, because the lookup needs
// both the task's ID and this partner's context ID.
bool WishDataSynchronizer::IsAnnotatedLocally(RecordID id) {
    return static_cast<bool>(mLocalContext.FindAnnotation(id, GetRemoteContextID()));
}

bool WishDataSynchronizer::IsAnnotatedRemotely(RecordID id) {
    return static_cast<bool>(mRemoteContext.FindAnnotation(id, GetLocalContextID()));
}

} // namespace Vantrell::Merrow
