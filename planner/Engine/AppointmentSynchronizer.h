// Merges appointments: existence, time, duration, repeat rule, exception
// dates and notes. An appointment known only to the partner comes over when
// it exists or is archived there; one known only locally goes over only when
// it exists. The task of an appointment is set when the copy creates it and
// never compared or copied afterwards.
#pragma once

#include "Engine/RecordSynchronizer.h"

namespace Vantrell::Merrow {

class AppointmentSynchronizer : public RecordSynchronizer {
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
