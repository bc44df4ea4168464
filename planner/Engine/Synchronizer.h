// The engine that merges one kind of record between two data sets, record by
// record and in both directions. It keeps which IDs each side holds and how
// each changed since the last meeting with the partner, maps each pair of
// states to copies, creations, deletions and conflict annotations, and
// postpones a copy that must wait for another record. The record kinds
// supply the operations through the virtual functions.
#pragma once

#include "Engine/IDHashMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ProgressMonitor;
class SanityChecker;

namespace Vantrell {

// One record's state on one side: bit 1 changed, 2 unchanged, 4 exists,
// 8 deleted, 16 archived; 0 when the side did not register the record.
using SyncStatus = std::uint16_t;

class Synchronizer {
public:
    using RecordID = std::uint64_t;

    static constexpr SyncStatus kNotFound = 0;
    static constexpr SyncStatus kChanged = 1;
    static constexpr SyncStatus kUnchanged = 2;
    static constexpr SyncStatus kExists = 4;
    static constexpr SyncStatus kDeleted = 8;
    static constexpr SyncStatus kArchived = 16;

    Synchronizer() = default;
    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;
    virtual ~Synchronizer();

    // Prepare, Perform and Finish.
    void Synchronize(ProgressMonitor& progress, SanityChecker& checker);

    // Registers every record of both sides and the annotations.
    virtual void Prepare();
    // Processes every registered record, postponed ones first; the checker is
    // not used here.
    virtual void Perform(ProgressMonitor& progress, SanityChecker& checker);
    virtual void Finish();

    SyncStatus GetLocalSyncStatus(RecordID id) const;
    SyncStatus GetRemoteSyncStatus(RecordID id) const;
    void RegisterLocalRecord(RecordID id, SyncStatus status);
    void RegisterRemoteRecord(RecordID id, SyncStatus status);
    // A record of which the local side holds an annotation from the remote
    // one (and the mirror): the status is raised so that the conflict is
    // looked at again.
    void RegisterLocalAnnotation(RecordID id);
    void RegisterRemoteAnnotation(RecordID id);
    bool RecordHasBeenPostponed(RecordID id) const;
    // An ID never registered counts as synchronised; a postponed one does not.
    bool RecordHasBeenSynchronized(RecordID id) const;
    void PostponeInFavorOf(RecordID id, RecordID other);
    // Copies unless the copy must wait for another record; returns whether
    // it copied.
    bool MaybeCopyRemoteToLocal(RecordID id);
    bool MaybeCopyLocalToRemote(RecordID id);

    static const char* SyncStatusToText(SyncStatus status);

protected:
    virtual void RegisterModifiedLocalRecords() = 0;
    virtual void RegisterModifiedRemoteRecords() = 0;
    virtual void RegisterAllAnnotations() = 0;
    // 0, or the record that must be processed before the copy.
    virtual RecordID PostponeCopyRemoteToLocal(RecordID id) = 0;
    virtual RecordID PostponeCopyLocalToRemote(RecordID id) = 0;
    virtual void CopyRemoteToLocal(RecordID id) = 0;
    virtual void CopyLocalToRemote(RecordID id) = 0;
    virtual bool RecordsConflict(RecordID id) = 0;
    virtual bool CreateLocalDeletedRecords() = 0;
    virtual bool CreateRemoteDeletedRecords() = 0;
    virtual bool CreateLocalArchivedRecords() = 0;
    virtual bool CreateRemoteArchivedRecords() = 0;
    virtual void ArchiveLocalRecord(RecordID id) = 0;
    virtual void ArchiveRemoteRecord(RecordID id) = 0;
    virtual void DeleteLocalRecord(RecordID id) = 0;
    virtual void DeleteRemoteRecord(RecordID id) = 0;
    virtual void UndeleteLocalRecord(RecordID id) = 0;
    virtual void UndeleteRemoteRecord(RecordID id) = 0;
    virtual void SanityCheck(SanityChecker& checker) = 0;
    virtual void CreateAnnotations(RecordID id) = 0;
    virtual void RemoveAnnotations(RecordID id) = 0;
    virtual bool SupportsLocalAnnotations() = 0;
    virtual bool SupportsRemoteAnnotations() = 0;
    virtual bool IsAnnotatedLocally(RecordID id) = 0;
    virtual bool IsAnnotatedRemotely(RecordID id) = 0;

private:
    // What is known of one record: its state on each side, whether each
    // side registered one, and whether it still waits to be decided.
    struct Entry {
        static constexpr std::uint8_t kHasLocal = 1;
        static constexpr std::uint8_t kHasRemote = 2;
        static constexpr std::uint8_t kPending = 4;
        // On the postponed stack: asked for every record a copy waits for,
        // and the stack can hold a whole outline's worth.
        static constexpr std::uint8_t kPostponed = 8;

        SyncStatus local = kNotFound;
        SyncStatus remote = kNotFound;
        std::uint8_t flags = 0;
    };

    // Carries out the decision table's row for the pair of states.
    void Decide(RecordID id, SyncStatus local, SyncStatus remote);
    // An unknown record's entry is empty.
    Entry Find(RecordID id) const;
    void Store(RecordID id, const Entry& entry);
    void Register(RecordID id, SyncStatus status, std::uint8_t side);
    void MarkChanged(RecordID id, std::uint8_t side);
    // Takes the pending record of the lowest ID off the pending ones;
    // false when none is left.
    bool TakeNextPending(RecordID& id);
    // The postponed stack, each ID flagged while it is on it.
    void PushPostponed(RecordID id);
    RecordID PopPostponed();

    // Every registered record is held here, by ID: a data set has tens of
    // thousands, each looked up several times, and a node-based map or set
    // costs an allocation per record and a cache miss per step.
    IDHashMap<Entry> mEntries;
    // The hash map holds no ID 0; such a record is kept aside.
    Entry mEntryOfZero;
    // The pending records are decided in ascending ID order. Each is
    // listed here once it becomes pending; the list from mNextPending on is
    // sorted before it is taken from whenever mPendingSorted is false.
    // Entries no longer pending are passed over.
    std::vector<RecordID> mPendingOrder;
    std::size_t mNextPending = 0;
    bool mPendingSorted = true;
    std::vector<RecordID> mPostponed;
};

} // namespace Vantrell
