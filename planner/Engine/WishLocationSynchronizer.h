// Merges where each task sits in the outline: its parent and the task
// before it. A task moved on one side only takes that side's position, after
// the tasks it is positioned against; a task moved on both sides keeps both
// here, and the caller then gives the remote outline the local order.
#pragma once

#include "Engine/RecordSynchronizer.h"
#include "Engine/Wish.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Vantrell::Merrow {

class NewWishes;

class WishLocationSynchronizer : public RecordSynchronizer {
public:
    WishLocationSynchronizer(Context& local, std::uint32_t localStamp, Context& remote,
                             std::uint32_t remoteStamp);

    // Puts in every task still outside either outline, at the end, then
    // drops every annotation of tasks in a deleted part of either outline.
    void Finish() override;

    // The tasks each side gains, which the data merge made outside its
    // outline (WishDataSynchronizer::MakeNewWishesOutside): each goes where
    // a task made at the end of the outline would be moved to, made there
    // at once where that is at the end of the outline.
    void PutInNewWishes(NewWishes& local, NewWishes& remote) {
        mLocal.mNew = &local;
        mRemote.mNew = &remote;
    }

protected:
    void RegisterModifiedLocalRecords() override;
    void RegisterModifiedRemoteRecords() override;
    void RegisterAllAnnotations() override {}
    RecordID PostponeCopyRemoteToLocal(RecordID id) override;
    RecordID PostponeCopyLocalToRemote(RecordID id) override;
    void CopyRemoteToLocal(RecordID id) override;
    void CopyLocalToRemote(RecordID id) override;
    bool RecordsConflict(RecordID id) override;
    bool CreateLocalDeletedRecords() override { return true; }
    bool CreateRemoteDeletedRecords() override { return true; }
    bool CreateLocalArchivedRecords() override { return true; }
    bool CreateRemoteArchivedRecords() override { return true; }
    void ArchiveLocalRecord(RecordID) override {}
    void ArchiveRemoteRecord(RecordID) override {}
    void DeleteLocalRecord(RecordID) override {}
    void DeleteRemoteRecord(RecordID) override {}
    void UndeleteLocalRecord(RecordID) override {}
    void UndeleteRemoteRecord(RecordID) override {}
    void CreateAnnotations(RecordID) override {}
    void RemoveAnnotations(RecordID) override {}
    bool SupportsLocalAnnotations() override { return false; }
    bool SupportsRemoteAnnotations() override { return false; }
    bool IsAnnotatedLocally(RecordID) override { return false; }
    bool IsAnnotatedRemotely(RecordID) override { return false; }

private:
    // One data set, with the tasks it gains.
    struct Side {
        explicit Side(Context& context)
            : mContext(context) {}

        Context& mContext;
        NewWishes* mNew = nullptr;
        // Every task that a link of a task named when the merge began.
        std::unordered_set<WishID> mLinked;
        // The outline ends as WishRecord::LocateAtEnd needs it to, with
        // mLast its last task and mTop its last top-level one: known after
        // a look up from the last task, and kept while only tasks put in at
        // the end change the outline.
        bool mEndKnown = false;
        Wish mLast;
        Wish mTop;
    };

    // The parent, or else the wish before, when it has not been positioned
    // yet.
    RecordID WaitFor(Context& source, RecordID id);
    // Gives the side's task the source's location.
    void Locate(Side& side, RecordID id, const Wish& source);
    // Puts the side's new task in where CopyLocationFrom would move it from
    // the end of the outline, when that is at the end; false otherwise.
    bool PutInAtEnd(Side& side, const Wish& wish, const Wish& source);
    // Puts the tasks in at the end of the outline, at the top level, in the
    // order they were made: where a task gained is made without its merge.
    static void PutInAtTheEnd(Side& side, const std::vector<WishID>& ids);
    static bool LearnEnd(Side& side);

    Side mLocal;
    Side mRemote;
};

} // namespace Vantrell::Merrow
