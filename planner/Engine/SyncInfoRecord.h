// What a data set remembers about one sync partner: who it is, a text that
// describes it, both sides' modification stamps at the end of the last
// synchronisation, and when that was. The stamps decide which records count
// as changed in the next synchronisation.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Platform/String.h"

class Context;

class SyncInfoRecord : public RefcountedObject, public StorableObject {
public:
    explicit SyncInfoRecord(Context& context);
    SyncInfoRecord(Context& context, ContextID remote);
    // Reads one object from the stream.
    SyncInfoRecord(Context& context, DataInputStream& stream);
    ~SyncInfoRecord() override;

    Context& GetContext() const { return mContext; }
    ContextID GetRemoteContextID() const { return mRemoteContextID; }
    const MacFramework::String& GetRemoteDescription() const { return mRemoteDescription; }
    std::uint32_t GetLocalStamp() const { return mLocalStamp; }
    std::uint32_t GetRemoteStamp() const { return mRemoteStamp; }
    Time GetLastSyncTime() const { return mLastSyncTime; }

    // Stores both stamps and the present as the last sync time.
    void UpdateStamps(std::uint32_t local, std::uint32_t remote);
    // Stores the text only when it differs from the current one.
    void SetRemoteDescription(const MacFramework::String& description);
    // Whether the partner's last synchronisation fell at or after first and
    // before end: a record created at first and deleted at end is then
    // still held by the partner.
    bool PreventsDestruction(std::uint32_t first, std::uint32_t end) const;

    // Raw stores: assign the field; a storage overrides them to write
    // through.
    virtual void StoreRemoteContextID(ContextID remote);
    virtual void StoreRemoteDescription(const MacFramework::String& description);
    virtual void StoreLocalStamp(std::uint32_t stamp);
    virtual void StoreRemoteStamp(std::uint32_t stamp);
    virtual void StoreLastSyncTime(Time time);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    Context& mContext;
    ContextID mRemoteContextID = 0;
    MacFramework::String mRemoteDescription;
    std::uint32_t mLocalStamp = 0;
    std::uint32_t mRemoteStamp = 0;
    Time mLastSyncTime;
};
