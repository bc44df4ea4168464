#include "Engine/WishLocationSynchronizer.h"

#include "Engine/Context.h"
#include "Engine/GoverningExistences.h"
#include "Engine/NewWishes.h"
#include "Engine/OutlineWalk.h"
#include "Engine/Transaction.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"

#include <memory>
#include <optional>

namespace Vantrell::Merrow {

namespace {

// Registers every task; with `linked`, also notes every task that a link of
// a task names.
template <typename Register>
void RegisterPositions(Context& context, std::uint32_t stamp, std::unordered_set<WishID>* linked,
                       Register registerRecord) {
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish wish = wishes->GetWish();
        registerRecord(wish->GetWishID(),
                       static_cast<SyncStatus>(wish->GetStructuralSyncStatus(stamp)));
        if (linked != nullptr) {
            for (const WishID id : {wish->GetNextWishID(), wish->GetPrevWishID(),
                                    wish->GetParentID(), wish->GetNextSectionID()}) {
                if (id != 0) {
                    linked->insert(id);
                }
            }
        }
    }
}

void DropAnnotationsInDeletedParts(Context& context) {
    if (!context.HasAnyWishAnnotations()) {
        return;
    }
    // Removing annotations changes no task.
    GoverningExistences governing;
    for (OutlineWalk wish(context.FindFirstWish()); wish; wish.MoveTo(wish->Next())) {
        if (governing.Of(**wish) == kRecordDeleted) {
            context.RemoveAllAnnotationsFor((*wish).Get());
        }
    }
}

} // namespace

WishLocationSynchronizer::WishLocationSynchronizer(Context& local, std::uint32_t localStamp,
                                                   Context& remote, std::uint32_t remoteStamp)
    : RecordSynchronizer(local, localStamp, remote, remoteStamp)
    , mLocal(local)
    , mRemote(remote) {}

void WishLocationSynchronizer::Finish() {
    Synchronizer::Finish();
    for (Side* side : {&mLocal, &mRemote}) {
        if (side->mNew != nullptr) {
            PutInAtTheEnd(*side, side->mNew->AllOutside());
        }
    }
    DropAnnotationsInDeletedParts(mLocalContext);
    DropAnnotationsInDeletedParts(mRemoteContext);
}

void WishLocationSynchronizer::RegisterModifiedLocalRecords() {
    RegisterPositions(mLocalContext, mLocalStamp, mLocal.mNew ? &mLocal.mLinked : nullptr,
                      [this](RecordID id, SyncStatus status) { RegisterLocalRecord(id, status); });
}

void WishLocationSynchronizer::RegisterModifiedRemoteRecords() {
    RegisterPositions(mRemoteContext, mRemoteStamp, mRemote.mNew ? &mRemote.mLinked : nullptr,
                      [this](RecordID id, SyncStatus status) { RegisterRemoteRecord(id, status); });
}

Synchronizer::RecordID WishLocationSynchronizer::WaitFor(Context& source, RecordID id) {
    if (RecordHasBeenPostponed(id)) {
        return 0;
    }
    const Wish wish = source.FindWish(id);
    const WishID parent = wish->GetParentID();
    if (parent != 0 && !RecordHasBeenSynchronized(parent)) {
        return parent;
    }
    const WishID previous = wish->PrevSection().GetWishID();
    if (previous != 0 && !RecordHasBeenSynchronized(previous)) {
        return previous;
    }
    return 0;
}

Synchronizer::RecordID WishLocationSynchronizer::PostponeCopyRemoteToLocal(RecordID id) {
    return WaitFor(mRemoteContext, id);
}

Synchronizer::RecordID WishLocationSynchronizer::PostponeCopyLocalToRemote(RecordID id) {
    return WaitFor(mLocalContext, id);
}

void WishLocationSynchronizer::CopyRemoteToLocal(RecordID id) {
    Locate(mLocal, id, mRemoteContext.FindWish(id));
}

void WishLocationSynchronizer::CopyLocalToRemote(RecordID id) {
    Locate(mRemote, id, mLocalContext.FindWish(id));
}

void WishLocationSynchronizer::Locate(Side& side, RecordID id, const Wish& source) {
    const Wish wish = side.mContext.FindWish(id);
    if (side.mNew != nullptr && side.mNew->IsOutside(id) && PutInAtEnd(side, wish, source)) {
        return;
    }
    // Any new task the move may meet goes in first, where a task gained is
    // made without its merge; then the move, which may change the outline
    // anywhere.
    if (side.mNew != nullptr) {
        const Wish following = source->Next();
        PutInAtTheEnd(side, side.mNew->OutsideInOrder({id, source->GetParentID(),
                                                       source->PrevSection().GetWishID(),
                                                       following.GetWishID()}));
    }
    side.mEndKnown = false;
    wish->CopyLocationFrom(source);
}

bool WishLocationSynchronizer::PutInAtEnd(Side& side, const Wish& wish, const Wish& source) {
    // LocateAtEnd needs a task no other task links to, whose move meets no
    // other task still outside, at an outline end it knows.
    // The task after the source is looked at only when the source has a
    // previous sibling (the section before it, at its level, under its
    // parent): a first child, as every task of a deep outline is, is put in
    // while the task after it still waits for it.
    const WishID id = wish->GetWishID();
    const Wish previous = source->PrevSection();
    const bool hasPreviousSibling = previous && previous->GetLevel() == source->GetLevel() &&
                                    previous->GetParentID() == source->GetParentID();
    const WishID following = hasPreviousSibling ? source->Next().GetWishID() : 0;
    for (const WishID met : {source->GetParentID(), previous.GetWishID(), following}) {
        if (met != 0 && met != id && side.mNew->IsOutside(met)) {
            return false;
        }
    }
    if (side.mLinked.contains(id) || (!side.mEndKnown && !LearnEnd(side))) {
        return false;
    }
    const std::optional<WishRecord::PlacementAtEnd> placement =
        WishRecord::LocateAtEnd(side.mContext, source, side.mLast, side.mTop);
    if (!placement) {
        return false;
    }
    // What CopyLocationFrom does to the task made at the end: it stays, or
    // PlaceAfter moves it after the last task.
    std::unique_ptr<Vantrell::Merrow::Transaction> transaction = side.mContext.NewTransaction();
    if (placement->mMoves) {
        wish->UpdateStructuralModificationStamp();
    }
    wish->SpliceIn(side.mLast, placement->mLevel);
    transaction->Commit();
    transaction.reset();
    side.mNew->PutIn(id);
    if (placement->mMoves) {
        side.mContext.GetWishDualChannel().Broadcast(&WishMonitor::MovedWishSection, wish);
    }
    const int level = placement->mLevel;
    if (level >= 1 && (!side.mLast || level <= side.mLast->GetLevel() + 1)) {
        side.mLast = wish;
        if (level == 1) {
            side.mTop = wish;
        }
    } else {
        side.mEndKnown = false;
    }
    return true;
}

void WishLocationSynchronizer::PutInAtTheEnd(Side& side, const std::vector<WishID>& ids) {
    for (const WishID id : ids) {
        side.mContext.FindWish(id)->SpliceIn(side.mContext.FindLastWish(), 1);
        side.mNew->PutIn(id);
        side.mEndKnown = false;
    }
}

bool WishLocationSynchronizer::LearnEnd(Side& side) {
    // From the last task up, each task one level below the next, every
    // section running to the end, to a top-level task without a parent.
    const Wish last = side.mContext.FindLastWish();
    OutlineWalk top(last);
    while (top) {
        if (top->GetNextSectionID() != 0) {
            return false;
        }
        if (top->GetLevel() == 1) {
            if (top->GetParentID() != 0) {
                return false;
            }
            break;
        }
        const Wish parent = top->Parent();
        if (top->GetLevel() < 1 || !parent || parent->GetLevel() != top->GetLevel() - 1) {
            return false;
        }
        top.MoveTo(parent);
        if (!top) {
            return false; // parents that go round
        }
    }
    side.mEndKnown = true;
    side.mLast = last;
    side.mTop = *top;
    return true;
}

bool WishLocationSynchronizer::RecordsConflict(RecordID id) {
    const Wish local = mLocalContext.FindWish(id);
    const Wish remote = mRemoteContext.FindWish(id);
    if (!local || !remote) {
        return false;
    }
    return local->GetParentID() != remote->GetParentID() ||
           local->PrevSection().GetWishID() != remote->PrevSection().GetWishID();
}

} // namespace Vantrell::Merrow
