// Merges where each task sits in the outline: its parent and the task
// before it. A task moved on one side only takes that side's position, after
// the tasks it is positioned against; a task moved on both sides keeps both
// here, and the caller then gives the remote outline the local order.
#pragma once

#include "Engine/RecordSynchronizer.h"

namespace Vantrell::Merrow {

class WishLocationSynchronizer : public RecordSynchronizer {
public:
    using RecordSynchronizer::RecordSynchronizer;

    // Also drops every annotation of tasks in a deleted part of either
    // outline.
    void Finish() override;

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
    // The parent, or else the wish before, when it has not been positioned
    // yet.
    RecordID WaitFor(Context& source, RecordID id);
};

} // namespace Vantrell::Merrow
