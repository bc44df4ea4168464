/*
 * Holds one partner's identity, stamps and sync time, stored together in a single slot. Changes
 * after construction go through the virtual Store methods, whereas ReadSlot assigns the fields
 * directly, so an override of a Store method sees nothing of what is read.
 */
#include "Engine/SyncInfoRecord.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/TimeStreaming.h"
#include "Platform/DebugBlock.h"

namespace {
constexpr std::uint32_t kDataSlot = 'SYda';
}

SyncInfoRecord::SyncInfoRecord(Context& context)
    : mContext(context) {}

SyncInfoRecord::SyncInfoRecord(Context& context, ContextID remote)
    : mContext(context)
    , mRemoteContextID(remote) {}

SyncInfoRecord::SyncInfoRecord(Context& context, DataInputStream& stream)
    : mContext(context) {
    // During construction the virtual ReadSlot resolves to this class's version, so a subclass's
    // override is not called here.
    Read(stream);
}

SyncInfoRecord::~SyncInfoRecord() = default;

void SyncInfoRecord::UpdateStamps(std::uint32_t local, std::uint32_t remote) {
    StoreLocalStamp(local);
    StoreRemoteStamp(remote);
    StoreLastSyncTime(Time::Now());
}

void SyncInfoRecord::SetRemoteDescription(const MacFramework::String& description) {
    DebugBlock block('ipsy', "SyncInfoRecord::SetRemoteDescription");
    if (description != mRemoteDescription) {
        StoreRemoteDescription(description);
    }
}

bool SyncInfoRecord::PreventsDestruction(std::uint32_t first, std::uint32_t end) const {
    // The range is half open: for first 5 and end 8 the stamps 5, 6 and 7 prevent destruction and
    // 8 does not; with first equal to end nothing does.
    return first <= mLocalStamp && mLocalStamp < end;
}

void SyncInfoRecord::StoreRemoteContextID(ContextID remote) {
    mRemoteContextID = remote;
}

void SyncInfoRecord::StoreRemoteDescription(const MacFramework::String& description) {
    mRemoteDescription = description;
}

void SyncInfoRecord::StoreLocalStamp(std::uint32_t stamp) {
    mLocalStamp = stamp;
}

void SyncInfoRecord::StoreRemoteStamp(std::uint32_t stamp) {
    mRemoteStamp = stamp;
}

void SyncInfoRecord::StoreLastSyncTime(Time time) {
    mLastSyncTime = time;
}

void SyncInfoRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kDataSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // These fields have no tags of their own, so their order must match WriteSlots.
    stream >> mRemoteContextID >> mRemoteDescription >> mLocalStamp >> mRemoteStamp >>
        mLastSyncTime;
}

void SyncInfoRecord::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kDataSlot);
        stream << mRemoteContextID << mRemoteDescription << mLocalStamp << mRemoteStamp
               << mLastSyncTime;
    }
    StorableObject::WriteSlots(stream);
}
