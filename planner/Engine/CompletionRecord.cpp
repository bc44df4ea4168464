/*
 * Reads and writes one completion as a single tagged slot holding stamp, task and time. Tags it
 * does not know go to the base class.
 */
#include "Engine/CompletionRecord.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/TimeStreaming.h"

namespace {

constexpr std::uint32_t kCompletionDataTag = 'CRda';

} // namespace

CompletionRecord::CompletionRecord(Context& context, std::uint32_t stamp, WishID wish, Time time)
    : mContext(context)
    , mStamp(stamp)
    , mWish(wish)
    , mTime(time) {}

CompletionRecord::CompletionRecord(Context& context, DataInputStream& stream)
    : mContext(context) {
    // Handles made while reading must not destroy the half-read record.
    const SelfReference reading(*this);
    // A stream without the data slot leaves the stamp and task at their initial 0.
    Read(stream);
}

CompletionRecord::~CompletionRecord() = default;

void CompletionRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag == kCompletionDataTag) {
        // The order must match WriteSlots, as the fields carry no tags of their own.
        stream >> mStamp >> mWish >> mTime;
    } else {
        StorableObject::ReadSlot(stream, tag, length);
    }
}

void CompletionRecord::WriteSlots(DataOutputStream& stream) {
    {
        // The inner scope ends this slot before the base class writes its own.
        SlotWriter slot(stream, kCompletionDataTag);
        stream << mStamp << mWish << mTime;
    }
    StorableObject::WriteSlots(stream);
}
