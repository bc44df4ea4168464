// Synchronising two data sets and copying one into another, with the
// operations that exist only for them: arranging an outline like another's
// and exchanging the partners' descriptions.
#include "Engine/Context.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/AppointmentSynchronizer.h"
#include "Engine/Checkpoint.h"
#include "Engine/NewWishes.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PlaceSynchronizer.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishDataSynchronizer.h"
#include "Engine/WishLocationSynchronizer.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebugBlock.h"
#include "Platform/DualChannel.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"

#include <MacErrors.h>

#include <optional>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSyncCategory = 'Sync';

// Runs the body between checkpoints of both data sets: on success the
// second's is committed first, then the first's; on an exception, also one
// from the second's commit, both are rolled back and the exception passes
// on, so that neither data set keeps a merge the other lost.
template <typename Body>
void WithCheckpoints(Context& first, Context& second, Body body) {
    std::unique_ptr<Vantrell::Merrow::Checkpoint> firstCheckpoint = first.NewCheckpoint();
    std::unique_ptr<Vantrell::Merrow::Checkpoint> secondCheckpoint = second.NewCheckpoint();
    try {
        body();
        secondCheckpoint->Commit();
    } catch (...) {
        secondCheckpoint->Rollback();
        firstCheckpoint->Rollback();
        throw;
    }
    firstCheckpoint->Commit();
}

// The span in which a copy creates its tasks; ended as failed unless the
// copy reached its end.
class CopyingWishes {
public:
    explicit CopyingWishes(Context& destination)
        : mDestination(destination) {
        mDestination.BeginCopyingWishes();
    }
    ~CopyingWishes() {
        if (!mEnded) {
            mDestination.EndCopyingWishes(false);
        }
    }
    CopyingWishes(const CopyingWishes&) = delete;
    CopyingWishes& operator=(const CopyingWishes&) = delete;

    void Complete() {
        mEnded = true;
        mDestination.EndCopyingWishes(true);
    }

private:
    Context& mDestination;
    bool mEnded = false;
};

// Makes the copies of a copy's tasks, in the source's outline order. Into an
// empty data set nearly every copy goes at the end of the outline, as the
// last child of its parent, and is made there at once
// (CreateBlankWishAtEnd), which changes only the sections it ends. Made at
// the top level and then moved, as CopyAndPlaceFrom makes a copy, each would
// end the section of every ancestor of the task before it and then undo
// that: time in the square of the outline's depth. Where the move would take
// the copy is worked out first (WishRecord::LocateAtEnd), from the same
// links, so the outline comes out the same. A copy that goes elsewhere is
// made the general way, and so are the copies after it until the outline
// again ends as LocateAtEnd needs it to.
class CopyPlacement {
public:
    explicit CopyPlacement(Context& destination)
        : mDestination(destination)
        , mEmpty(destination.GetFirstWishID() == 0 && destination.GetLastWishID() == 0 &&
                 destination.CountWishes() == 0)
        , mAtEnd(mEmpty) {}

    void Copy(const Wish& source) {
        const WishID id = source->GetWishID();
        // A task met again (the source's links go round) replaces the copy
        // made before, which stays in the outline: from then on every copy
        // is made the general way.
        if (!mCopied.insert(id).second) {
            mEmpty = false;
        }
        bool placed = false;
        if (mEmpty && mAtEnd) {
            const std::optional<WishRecord::PlacementAtEnd> placement =
                WishRecord::LocateAtEnd(mDestination, source, mLast, mTop);
            if (placement) {
                placed = true;
                const Wish copy = mDestination.CreateBlankWishAtEnd(id, placement->mLevel);
                copy->CopyDataFrom(source);
                if (placement->mMoves) {
                    // What the move does besides placing the copy.
                    copy->UpdateStructuralModificationStamp();
                    mDestination.GetWishDualChannel().Broadcast(&WishMonitor::MovedWishSection,
                                                                copy);
                }
                // The outline still ends as LocateAtEnd needs it to when the
                // copy is a child of the task before it or of one of its
                // ancestors.
                const int level = placement->mLevel;
                if (level >= 1 && (!mLast || level <= mLast->GetLevel() + 1)) {
                    mLast = copy;
                    if (level == 1) {
                        mTop = copy;
                    }
                    return;
                }
            }
        }
        if (!placed) {
            const Wish copy = mDestination.CreateBlankWish(id);
            copy->CopyAndPlaceFrom(source);
        }
        // A last task at the top level whose section runs to the end is an
        // outline end LocateAtEnd can start from again.
        const Wish last = mDestination.FindLastWish();
        mAtEnd = mEmpty && last && last->GetLevel() == 1 && last->GetParentID() == 0 &&
                 last->GetNextSectionID() == 0;
        mLast = mAtEnd ? last : Wish();
        mTop = mLast;
    }

private:
    Context& mDestination;
    // The data set was empty, and holds only the copies made since, each
    // under an ID of its own: no link of it leads to a task not copied yet.
    bool mEmpty;
    // The outline ends as LocateAtEnd needs it to: mLast is the last task,
    // its section and those of its ancestors run to the end, each ancestor
    // is one level up from the task below it, and mTop, the ancestor at the
    // top level, has no parent.
    bool mAtEnd;
    Wish mLast;
    Wish mTop;
    std::unordered_set<WishID> mCopied;
};

// One partner record would have to remember both sides.
void RefuseSameDataSet(const Context& a, const Context& b) {
    if (&a == &b || a.GetContextID() == b.GetContextID()) {
        ThrowIfError(paramErr);
    }
}

template <typename Value, typename Setter>
void MergePreference(Context& local, Context& remote, Value localValue, std::uint32_t localStamp,
                     Value remoteValue, std::uint32_t remoteStamp, std::uint32_t localSince,
                     std::uint32_t remoteSince, Setter setter) {
    if (localValue == remoteValue) {
        return;
    }
    if (remoteStamp > remoteSince && localStamp <= localSince) {
        (local.*setter)(remoteValue, local.GetCurrentModificationStamp());
    } else {
        (remote.*setter)(localValue, remote.GetCurrentModificationStamp());
    }
}

// One side's memory of the two data sets' last meeting: its stamp and the
// other side's then.
struct Memory {
    std::uint32_t own;
    std::uint32_t partners;
};

// The side's memory of the other: its record of it. A data set saved as a
// copy takes a new identity that no partner has met, yet keeps its own
// record of its partners; the side's record of that very meeting, under the
// identity the other had then, is its memory of it. The meeting is known by
// both stamps: a data set's stamp moves at every sync, so the side's own
// stamp names one meeting of its, and the other stamp confirms whom it met.
// A side that met the former identity again since holds no record of that
// meeting: its empty record counts, and every record is compared.
Memory Remembered(Context& side, const SyncInfoRecord& record, const SyncInfoRecord& others) {
    const Memory recorded{record.GetLocalStamp(), record.GetRemoteStamp()};
    if (recorded.own != 0 || recorded.partners != 0 || others.GetLocalStamp() == 0 ||
        others.GetRemoteStamp() == 0) {
        return recorded;
    }
    for (auto partners = side.AllSyncInfo(); partners->IsValid(); partners->Next()) {
        const SyncInfoRecord* info = partners->GetSyncInfo();
        if (info->GetLocalStamp() == others.GetRemoteStamp() &&
            info->GetRemoteStamp() == others.GetLocalStamp()) {
            DebugBlock::Print("the partner met this data set under a former identity");
            return Memory{info->GetLocalStamp(), info->GetRemoteStamp()};
        }
    }
    return recorded;
}

} // namespace

bool Context::HasMet(Context& other) {
    if (&other == this || other.GetContextID() == GetContextID()) {
        return true;
    }
    const RefcountedReference<SyncInfoRecord> mine = LookupSyncInfo(other.GetContextID());
    const RefcountedReference<SyncInfoRecord> theirs = other.LookupSyncInfo(GetContextID());
    for (const Memory memory :
         {Remembered(*this, *mine, *theirs), Remembered(other, *theirs, *mine)}) {
        if (memory.own != 0 || memory.partners != 0) {
            return true;
        }
    }
    return false;
}

void Context::SyncWith(Context& remote) {
    ProgressMonitor progress;
    SyncWith(remote, progress);
}

void Context::CopyFrom(Context& source) {
    ProgressMonitor progress;
    CopyFrom(source, progress);
}

void Context::SyncWith(Context& remote, ProgressMonitor& progress,
                       std::unordered_set<WishID>* movedUp) {
    DebugBlock block(kSyncCategory, "Context::SyncWith");
    RefuseSameDataSet(*this, remote);
    Context& local = *this;
    WithCheckpoints(local, remote, [&] {
        const WithSyncInProgress localSyncing(local);
        const WithSyncInProgress remoteSyncing(remote);

        local.IncrementCurrentModificationStamp();
        RefcountedReference<SyncInfoRecord> localInfo = local.LookupSyncInfo(remote.GetContextID());
        const std::uint32_t localNow = local.GetCurrentModificationStamp();
        remote.IncrementCurrentModificationStamp();
        const std::uint32_t remoteNow = remote.GetCurrentModificationStamp();
        RefcountedReference<SyncInfoRecord> remoteInfo =
            remote.LookupSyncInfo(local.GetContextID());
        const Memory localMemory = Remembered(local, *localInfo, *remoteInfo);
        const Memory remoteMemory = Remembered(remote, *remoteInfo, *localInfo);
        std::uint32_t localSince = localMemory.own;
        std::uint32_t remoteSince = localMemory.partners;

        // Each since stamp is the older of the two sides' memories of the
        // last meeting, and always below the current stamp.
        if (localSince >= localNow) {
            DebugBlock::Print("local since stamp bounded by the current stamp");
            localSince = localNow - 1;
        }
        if (remoteSince >= remoteNow) {
            DebugBlock::Print("remote since stamp bounded by the current stamp");
            remoteSince = remoteNow - 1;
        }
        remoteSince = std::min(remoteSince, remoteMemory.own);
        localSince = std::min(localSince, remoteMemory.partners);

        progress.Step();
        local.PrepareToSync();
        progress.Step();
        remote.PrepareToSync();

        MergePreference(local, remote, local.GetRebalanceWeight(), local.GetRebalanceWeightStamp(),
                        remote.GetRebalanceWeight(), remote.GetRebalanceWeightStamp(), localSince,
                        remoteSince, &Context::SetRebalanceWeight);
        MergePreference(local, remote, local.GetCreditHalfLife(), local.GetCreditHalfLifeStamp(),
                        remote.GetCreditHalfLife(), remote.GetCreditHalfLifeStamp(), localSince,
                        remoteSince, &Context::SetCreditHalfLife);
        MergePreference(local, remote, local.GetDefaultAppointmentStartTime(),
                        local.GetDefaultAppointmentStartTimeStamp(),
                        remote.GetDefaultAppointmentStartTime(),
                        remote.GetDefaultAppointmentStartTimeStamp(), localSince, remoteSince,
                        &Context::SetDefaultAppointmentStartTime);
        MergePreference(local, remote, local.GetDefaultAppointmentDuration(),
                        local.GetDefaultAppointmentDurationStamp(),
                        remote.GetDefaultAppointmentDuration(),
                        remote.GetDefaultAppointmentDurationStamp(), localSince, remoteSince,
                        &Context::SetDefaultAppointmentDuration);

        {
            DebugBlock phase(kSyncCategory, "Syncing places");
            Vantrell::Merrow::PlaceSynchronizer places(local, localSince, remote, remoteSince);
            SanityChecker checker;
            places.Synchronize(progress, checker);
        }
        {
            DebugBlock phase(kSyncCategory, "Syncing wishes");
            SanityChecker checker;
            // Each task a side gains waits outside its outline until the
            // location merge puts it where it belongs: made at the end of the
            // outline, it would end the section of every ancestor of the last
            // task, and its move undo that.
            Vantrell::Merrow::NewWishes localNew;
            Vantrell::Merrow::NewWishes remoteNew;
            Vantrell::Merrow::WishDataSynchronizer data(local, localSince, remote, remoteSince);
            Vantrell::Merrow::WishLocationSynchronizer location(local, localSince, remote,
                                                                remoteSince);
            // Each of these goes over every task of both sides.
            data.MakeNewWishesOutside(localNew, remoteNew);
            progress.Step();
            location.PutInNewWishes(localNew, remoteNew);
            progress.Step();
            data.Prepare();
            progress.Step();
            location.Prepare();
            data.Perform(progress, checker);
            location.Perform(progress, checker);
            data.Finish();
            location.Finish();
            // The location merge places a task the other side gained at its
            // parent's level plus one: under a parent this side keeps deeper,
            // a received chain goes below the deepest level, where no view
            // shows it. Such tasks move up before the other side takes the
            // outline, and a task only the other side still holds is moved
            // up there too.
            local.MoveUpTasksBelowDeepestLevel(movedUp, &progress);
            remote.CopyOutlineStructureFrom(local, &progress);
            remote.MoveUpTasksBelowDeepestLevel(nullptr, &progress);
        }
        {
            DebugBlock phase(kSyncCategory, "Syncing appointments");
            Vantrell::Merrow::AppointmentSynchronizer appointments(local, localSince, remote,
                                                                   remoteSince);
            SanityChecker checker;
            appointments.Synchronize(progress, checker);
        }

        progress.Step();
        progress.Step();
        localInfo->UpdateStamps(localNow, remoteNow);
        remoteInfo->UpdateStamps(remoteNow, localNow);
        local.IncrementCurrentModificationStamp();
        remote.IncrementCurrentModificationStamp();
    });
}

void Context::CopyFrom(Context& source, ProgressMonitor& progress) {
    DebugBlock block(kSyncCategory, "Context::CopyFrom");
    RefuseSameDataSet(*this, source);
    Context& destination = *this;
    WithCheckpoints(destination, source, [&] {
        const WithSyncInProgress syncing(destination);
        destination.IncrementCurrentModificationStamp();
        source.IncrementCurrentModificationStamp();
        progress.Step();
        source.PrepareToSync();

        const std::uint32_t stamp = destination.GetCurrentModificationStamp();
        destination.SetCreditHalfLife(source.GetCreditHalfLife(), stamp);
        destination.SetRebalanceWeight(source.GetRebalanceWeight(), stamp);
        destination.SetDefaultAppointmentStartTime(source.GetDefaultAppointmentStartTime(), stamp);
        destination.SetDefaultAppointmentDuration(source.GetDefaultAppointmentDuration(), stamp);

        // Each removal takes the record out of the index, so every pass
        // starts a fresh enumerator.
        for (;;) {
            progress.Step();
            const std::unique_ptr<PlaceEnumerator> places = destination.AllPlaces();
            if (!places->IsValid()) {
                break;
            }
            const Place place(places->GetPlace());
            place->Delete(kPlaceAnywhere);
            destination.RemoveAllAnnotationsForPlace(place.Get());
            place->Destroy();
        }
        const ContextID destinationID = destination.GetContextID();
        for (auto places = source.AllPlaces(); places->IsValid(); places->Next()) {
            progress.Step();
            const Place place(places->GetPlace());
            source.RemoveAnnotation(place.Get(), destinationID);
            const Place copy = destination.CreatePlace(place->GetName(), place->GetPlaceID());
            copy->CopyFrom(place);
            if (place->GetRecordExistence() == kRecordDeleted) {
                copy->Delete(place->GetSubstitutePlace());
            } else if (place->GetRecordExistence() == kRecordArchived) {
                copy->Archive(place->GetSubstitutePlace());
            }
        }

        for (OutlineWalk wish(destination.FindFirstWish()); wish;) {
            progress.Step();
            const Wish next = wish->NextSection();
            wish->Destroy();
            wish.MoveTo(next);
        }
        {
            CopyingWishes copying(destination);
            CopyPlacement placement(destination);
            for (OutlineWalk wish(source.FindFirstWish()); wish; wish.MoveTo(wish->Next())) {
                progress.Step();
                source.RemoveAnnotation((*wish).Get(), destinationID);
                placement.Copy(*wish);
            }
            // Backwards, so that a section's descendants come before it.
            for (OutlineWalk wish(destination.FindLastWish()); wish; wish.MoveTo(wish->Prev())) {
                progress.Step();
                const Wish original = source.FindWish(wish->GetWishID());
                if (original->GetRecordExistence() == kRecordDeleted) {
                    wish->DeleteSection(false);
                } else if (original->GetRecordExistence() == kRecordArchived) {
                    wish->ArchiveSection(false);
                }
            }
            copying.Complete();
        }

        for (;;) {
            progress.Step();
            const std::unique_ptr<AppointmentEnumerator> appointments =
                destination.AllAppointmentsByID();
            if (!appointments->IsValid()) {
                break;
            }
            const Appointment appointment(appointments->GetAppointment());
            destination.RemoveAllAnnotationsForAppointment(appointment.Get());
            appointment->Destroy();
        }
        for (auto appointments = source.AllAppointmentsByID(); appointments->IsValid();
             appointments->Next()) {
            progress.Step();
            const Appointment appointment(appointments->GetAppointment());
            source.RemoveAnnotation(appointment.Get(), destinationID);
            if (appointment->GetExistence() == kRecordDeleted) {
                // Nothing but its identity and task matters of a deleted
                // appointment.
                const Appointment copy = destination.CreateAppointment(
                    appointment->GetWishID(), Time::Now(), false, appointment->GetAppointmentID());
                copy->Delete();
                continue;
            }
            const Appointment copy = destination.CreateAppointment(
                appointment->GetWishID(), appointment->GetStartTime(),
                appointment->IsSpecificTime(), appointment->GetAppointmentID());
            copy->CopyFrom(appointment);
            if (appointment->GetExistence() == kRecordArchived) {
                copy->Archive();
            }
        }

        const RefcountedReference<SyncInfoRecord> destinationInfo =
            destination.LookupSyncInfo(source.GetContextID());
        const RefcountedReference<SyncInfoRecord> sourceInfo = source.LookupSyncInfo(destinationID);
        const std::uint32_t destinationStamp = destination.GetCurrentModificationStamp();
        const std::uint32_t sourceStamp = source.GetCurrentModificationStamp();
        destinationInfo->UpdateStamps(destinationStamp, sourceStamp);
        sourceInfo->UpdateStamps(sourceStamp, destinationStamp);
        destination.IncrementCurrentModificationStamp();
        source.IncrementCurrentModificationStamp();
    });
}

void Context::CopyOutlineStructureFrom(Context& source, ProgressMonitor* progress) {
    DebugBlock block('WDSy', "CopyOutlineStructureFrom");
    WishID previousID = 0;
    for (OutlineWalk wish(source.FindFirstWish()); wish; wish.MoveTo(wish->Next())) {
        if (progress != nullptr) {
            progress->Step();
        }
        if (const Wish here = FindWish(wish->GetWishID())) {
            const WishID predecessor = here->Prev().GetWishID();
            if (predecessor != previousID || here->GetLevel() != wish->GetLevel()) {
                Wish anchor = FindWish(previousID);
                if (anchor) {
                    anchor = anchor->CorrectDropPosition(here, wish->GetLevel());
                }
                here->SpliceOut();
                here->SpliceIn(anchor, wish->GetLevel());
            }
        }
        previousID = wish->GetWishID();
    }
}

void Context::ExchangeSyncInfoDescriptions(Context& other) {
    const RefcountedReference<SyncInfoRecord> mine = LookupSyncInfo(other.GetContextID());
    const RefcountedReference<SyncInfoRecord> theirs = other.LookupSyncInfo(GetContextID());
    const RefcountedReference<SyncInfoRecord> myself = LookupSyncInfo(GetContextID());
    const RefcountedReference<SyncInfoRecord> themselves =
        other.LookupSyncInfo(other.GetContextID());
    if (mine && themselves) {
        mine->SetRemoteDescription(themselves->GetRemoteDescription());
    }
    if (theirs && myself) {
        theirs->SetRemoteDescription(myself->GetRemoteDescription());
    }
}

void Context::DestroySyncInfo(ContextID) {
    ThrowIfError(unimpErr);
}

void Context::ForgetPartners(const std::vector<ContextID>& partners) {
    ActionQueue& queue = GetActionQueue();
    queue.CantUndo();
    for (const ContextID partner : partners) {
        DestroySyncInfo(partner);
        DestroyAnnotationsForContext(partner);
    }
    DestroyUnnecessaryRecords(false);
    queue.CantUndo();
}

std::unique_ptr<Vantrell::Merrow::Checkpoint> Context::NewCheckpoint() {
    ThrowIfError(unimpErr);
    return nullptr;
}
