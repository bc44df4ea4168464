// The sync-partner records of a data set stored in the binary format, one
// per partner in ascending ContextID order, and the data set's current
// modification stamp.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Engine/SyncInfoEnumerator.h"

#include <map>
#include <memory>

class Context;
class SyncInfoRecord;
template <typename Interface, typename Iterator>
class RangeEnumerator;

class SyncDatabase : public StorableObject {
public:
    explicit SyncDatabase(Context& context);
    SyncDatabase(const SyncDatabase&) = delete;
    SyncDatabase& operator=(const SyncDatabase&) = delete;
    ~SyncDatabase() override;

    Context& GetContext() const { return mContext; }

    // The partner's record, made (with stamps and time 0) when there is
    // none yet. Never empty.
    RefcountedReference<SyncInfoRecord> LookupSyncInfo(ContextID remote);
    // Every record in ascending ContextID order; the caller owns it.
    [[nodiscard]] std::unique_ptr<SyncInfoEnumerator> AllSyncInfo() const;
    // Forgets the partner of the record.
    void Destroy(const RefcountedReference<SyncInfoRecord>& record);
    // Forgets the partner; nothing when it is not known.
    void Destroy(ContextID remote);

    std::uint32_t GetCurrentModificationStamp() const { return mCurrentModificationStamp; }
    void IncrementCurrentModificationStamp() { ++mCurrentModificationStamp; }

    // The stamp and the partners as they stand, for a checkpoint to put
    // back; the records' contents are the checkpoint's business.
    struct Indexes {
        std::uint32_t mCurrentModificationStamp = 0;
        std::map<ContextID, RefcountedReference<SyncInfoRecord>> mSyncInfo;
    };
    Indexes SaveIndexes() const;
    void RestoreIndexes(Indexes&& indexes) noexcept;

protected:
    // 'SDda' and 'SDSY'; other tags are kept.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

    // Reads one record from the stream.
    virtual RefcountedReference<SyncInfoRecord> NewSyncInfoRecord(DataInputStream& stream);
    // A new record for the partner.
    virtual RefcountedReference<SyncInfoRecord> NewSyncInfoRecord(ContextID remote);
    // For a storage that reads its records itself: the stamp, and a record
    // entered under its partner (replacing the partner's earlier one).
    void SetCurrentModificationStamp(std::uint32_t stamp) { mCurrentModificationStamp = stamp; }
    void EnterSyncInfo(const RefcountedReference<SyncInfoRecord>& record);

private:
    using Map = std::map<ContextID, RefcountedReference<SyncInfoRecord>>;
    using ByContextIDEnumerator = RangeEnumerator<SyncInfoEnumerator, Map::const_iterator>;

    Context& mContext;
    std::uint32_t mCurrentModificationStamp = 1;
    Map mSyncInfo;
};
