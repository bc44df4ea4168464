// Merges the content of tasks between two data sets: existence, fields and
// done state. Where a task sits in the outline is the location
// synchronizer's business. A difference in the done state alone is never a
// conflict: the copy with the later last-done time wins it, the remote one
// on a tie.
#pragma once

#include "Engine/RecordSynchronizer.h"

#include <optional>
#include <vector>

namespace Vantrell::Merrow {

class NewWishes;

class WishDataSynchronizer : public RecordSynchronizer {
public:
    using RecordSynchronizer::RecordSynchronizer;

    // Doubles closer than 2^-9 count as equal.
    static constexpr double kEpsilon = 0.001953125;
    static bool DifferByMoreThanEpsilon(double a, double b);

    // A task edited inside a deleted part of one outline counted as
    // unchanged; when the location merge has since moved it out of that part
    // on the same side, its edit is what the user sees there, so it goes to
    // the partner too.
    void Finish() override;

    // Makes the tasks each side gains outside its outline, and lists them,
    // for the location merge to put in (WishLocationSynchronizer::
    // PutInNewWishes). Otherwise a task a side gains is made at the end of
    // its outline, at the top level.
    void MakeNewWishesOutside(NewWishes& local, NewWishes& remote) {
        mLocalNew = &local;
        mRemoteNew = &remote;
    }

protected:
    void RegisterModifiedLocalRecords() override;
    void RegisterModifiedRemoteRecords() override;
    void RegisterAllAnnotations() override;
    RecordID PostponeCopyRemoteToLocal(RecordID) override { return 0; }
    RecordID PostponeCopyLocalToRemote(RecordID) override { return 0; }
    void CopyRemoteToLocal(RecordID id) override;
    void CopyLocalToRemote(RecordID id) override;
    // Reconciles the done state on the way when the fields before it agree.
    bool RecordsConflict(RecordID id) override;
    bool CreateLocalDeletedRecords() override { return true; }
    bool CreateRemoteDeletedRecords() override { return true; }
    bool CreateLocalArchivedRecords() override { return true; }
    bool CreateRemoteArchivedRecords() override { return true; }
    void ArchiveLocalRecord(RecordID id) override;
    void ArchiveRemoteRecord(RecordID id) override;
    void DeleteLocalRecord(RecordID id) override;
    void DeleteRemoteRecord(RecordID id) override;
    void UndeleteLocalRecord(RecordID id) override;
    void UndeleteRemoteRecord(RecordID id) override;
    void CreateAnnotations(RecordID id) override;
    void RemoveAnnotations(RecordID id) override;
    bool IsAnnotatedLocally(RecordID id) override;
    bool IsAnnotatedRemotely(RecordID id) override;

private:
    // Whether the data set may hold task annotations: asked of it at the
    // first removal, and true from the first one this merge adds.
    static bool MayHaveAnnotations(Context& context, std::optional<bool>& known);

    NewWishes* mLocalNew = nullptr;
    NewWishes* mRemoteNew = nullptr;
    std::optional<bool> mLocalMayHaveAnnotations;
    std::optional<bool> mRemoteMayHaveAnnotations;
    // The tasks counted as unchanged because they lay in a deleted part.
    std::vector<WishID> mLocalInDeletedPart;
    std::vector<WishID> mRemoteInDeletedPart;
};

} // namespace Vantrell::Merrow
