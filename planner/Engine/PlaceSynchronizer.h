// Merges the places of two data sets: a place known only to the partner
// comes over when it exists or is archived there; deleting and archiving are
// repeated on the other side with the same substitute. Location and radius
// are copied but never make a conflict.
#pragma once

#include "Engine/RecordSynchronizer.h"

namespace Vantrell::Merrow {

class PlaceSynchronizer : public RecordSynchronizer {
public:
    using RecordSynchronizer::RecordSynchronizer;

protected:
    void RegisterModifiedLocalRecords() override;
    void RegisterModifiedRemoteRecords() override;
    void RegisterAllAnnotations() override;
    RecordID PostponeCopyRemoteToLocal(RecordID) override { return 0; }
    RecordID PostponeCopyLocalToRemote(RecordID) override { return 0; }
    void CopyRemoteToLocal(RecordID id) override;
    void CopyLocalToRemote(RecordID id) override;
    bool RecordsConflict(RecordID id) override;
    bool CreateLocalDeletedRecords() override { return false; }
    bool CreateRemoteDeletedRecords() override { return false; }
    bool CreateLocalArchivedRecords() override { return true; }
    bool CreateRemoteArchivedRecords() override { return false; }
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
};

} // namespace Vantrell::Merrow
