/*
 * Keeps one record per sync partner in a map keyed by ContextID, and reads and writes that map as
 * slots. Looking up an unknown partner adds a record to the map, so the set of partners can grow
 * by a mere query. The map holds references: SaveIndexes copies these and not the records, and
 * RestoreIndexes puts the stamp and the membership back.
 */
#include "Engine/SyncDatabase.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/RangeEnumerator.h"
#include "Engine/SyncInfoRecord.h"

namespace {
constexpr std::uint32_t kStampSlot = 'SDda';
constexpr std::uint32_t kRecordSlot = 'SDSY';
} // namespace

SyncDatabase::SyncDatabase(Context& context)
    : mContext(context) {}

SyncDatabase::~SyncDatabase() = default;

RefcountedReference<SyncInfoRecord> SyncDatabase::LookupSyncInfo(ContextID remote) {
    auto found = mSyncInfo.find(remote);
    if (found != mSyncInfo.end()) {
        return found->second;
    }
    RefcountedReference<SyncInfoRecord> record = NewSyncInfoRecord(remote);
    // Entered before it is returned, so a second lookup yields the same record.
    mSyncInfo.emplace(remote, record);
    return record;
}

std::unique_ptr<SyncInfoEnumerator> SyncDatabase::AllSyncInfo() const {
    return std::make_unique<ByContextIDEnumerator>(mSyncInfo.begin(), mSyncInfo.end());
}

SyncDatabase::Indexes SyncDatabase::SaveIndexes() const {
    return Indexes{mCurrentModificationStamp, mSyncInfo};
}

void SyncDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    mCurrentModificationStamp = indexes.mCurrentModificationStamp;
    mSyncInfo = std::move(indexes.mSyncInfo);
}

void SyncDatabase::EnterSyncInfo(const RefcountedReference<SyncInfoRecord>& record) {
    mSyncInfo[record->GetRemoteContextID()] = record;
}

void SyncDatabase::Destroy(ContextID remote) {
    mSyncInfo.erase(remote);
}

void SyncDatabase::Destroy(const RefcountedReference<SyncInfoRecord>& record) {
    if (record) {
        // The entry is found by the record's ContextID, so whichever record is entered under that
        // ID is dropped, even if it is another object.
        mSyncInfo.erase(record->GetRemoteContextID());
    }
}

RefcountedReference<SyncInfoRecord> SyncDatabase::NewSyncInfoRecord(DataInputStream& stream) {
    return new SyncInfoRecord(mContext, stream);
}

RefcountedReference<SyncInfoRecord> SyncDatabase::NewSyncInfoRecord(ContextID remote) {
    return new SyncInfoRecord(mContext, remote);
}

void SyncDatabase::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kStampSlot:
        stream >> mCurrentModificationStamp;
        break;
    case kRecordSlot: {
        RefcountedReference<SyncInfoRecord> record = NewSyncInfoRecord(stream);
        // The ID is known only once the record has been read; a second record of the same partner
        // replaces the first.
        mSyncInfo[record->GetRemoteContextID()] = record;
        break;
    }
    default:
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

void SyncDatabase::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kStampSlot);
        stream << mCurrentModificationStamp;
    }
    for (auto& [remote, record] : mSyncInfo) {
        record->WriteObject(stream, kRecordSlot);
    }
    StorableObject::WriteSlots(stream);
}
