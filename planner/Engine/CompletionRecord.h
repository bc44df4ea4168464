// One tick of a task: which task was completed, when, and at which
// modification stamp of the data set. A completion never changes after it is
// made.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"

#include <cstdint>

class Context;
class DataInputStream;
class DataOutputStream;

class CompletionRecord : public RefcountedObject, public StorableObject {
public:
    CompletionRecord(Context& context, std::uint32_t stamp, WishID wish, Time time);
    CompletionRecord(Context& context, DataInputStream& stream);
    ~CompletionRecord() override;

    Context& GetContext() const { return mContext; }
    std::uint32_t GetStamp() const { return mStamp; }
    WishID GetWishID() const { return mWish; }
    Time GetTime() const { return mTime; }

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    Context& mContext;
    std::uint32_t mStamp = 0;
    WishID mWish = 0;
    Time mTime;
};
