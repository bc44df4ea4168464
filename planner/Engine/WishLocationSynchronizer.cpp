#include "Engine/WishLocationSynchronizer.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"

namespace Vantrell::Merrow {

namespace {

template <typename Register>
void RegisterPositions(Context& context, std::uint32_t stamp, Register registerRecord) {
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish wish = wishes->GetWish();
        registerRecord(wish->GetWishID(),
                       static_cast<SyncStatus>(wish->GetStructuralSyncStatus(stamp)));
    }
}

void DropAnnotationsInDeletedParts(Context& context) {
    if (!context.HasAnyWishAnnotations()) {
        return;
    }
    for (OutlineWalk wish(context.FindFirstWish()); wish; wish.MoveTo(wish->Next())) {
        if (wish->GetGoverningExistence() == kRecordDeleted) {
            context.RemoveAllAnnotationsFor((*wish).Get());
        }
    }
}

} // namespace

void WishLocationSynchronizer::Finish() {
    Synchronizer::Finish();
    DropAnnotationsInDeletedParts(mLocalContext);
    DropAnnotationsInDeletedParts(mRemoteContext);
}

void WishLocationSynchronizer::RegisterModifiedLocalRecords() {
    RegisterPositions(mLocalContext, mLocalStamp,
                      [this](RecordID id, SyncStatus status) { RegisterLocalRecord(id, status); });
}

void WishLocationSynchronizer::RegisterModifiedRemoteRecords() {
    RegisterPositions(mRemoteContext, mRemoteStamp,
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
    mLocalContext.FindWish(id)->CopyLocationFrom(mRemoteContext.FindWish(id));
}

void WishLocationSynchronizer::CopyLocalToRemote(RecordID id) {
    mRemoteContext.FindWish(id)->CopyLocationFrom(mLocalContext.FindWish(id));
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
