/*
 * Frames an object as tagged, length-prefixed slots and reads such bodies back. Write has
 * WriteSlots put out the slots and adds the closing zero, while Read hands each slot to the
 * virtual ReadSlot and corrects the marker afterwards. A tag that reaches the base version is
 * stored whole in mKeptSlots, which the base WriteSlots puts out again, so an override must pass
 * on to the base in both directions or those slots are lost.
 */
#include "Engine/StorableObject.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

#include <algorithm>

StorableObject::SlotWriter::SlotWriter(DataOutputStream& stream, std::uint32_t tag)
    : mStream(stream)
    , mUncaughtExceptions(std::uncaught_exceptions()) {
    mStream << tag << std::uint32_t(0);
    mStart = mStream.Position();
}

StorableObject::SlotWriter::~SlotWriter() noexcept(false) {
    // Mostly the length's place is still in the stream's memory: patched
    // there, without moving the marker.
    const std::uint32_t end = mStream.Position();
    // mStart is where the payload begins, so the length field is the four bytes before it: a
    // payload from 108 to 120 puts 12 at 104.
    if (mStream.PatchWrittenUInt32(mStart - 4, end - mStart)) {
        return;
    }
    // While an exception unwinds the write is abandoned anyway; patching the
    // length could only throw a second one.
    if (std::uncaught_exceptions() > mUncaughtExceptions) {
        return;
    }
    mStream.SetMarker(mStart - 4);
    mStream << std::uint32_t(end - mStart);
    mStream.SetMarker(end);
}

void StorableObject::Write(DataOutputStream& stream) {
    WriteSlots(stream);
    stream << std::uint32_t(0);
}

void StorableObject::WriteObject(DataOutputStream& stream, std::uint32_t tag) {
    SlotWriter slot(stream, tag);
    Write(stream);
}

void StorableObject::Read(DataInputStream& stream) {
    for (;;) {
        std::uint32_t tag = 0;
        stream >> tag;
        if (tag == 0) {
            ReadSlotsComplete();
            return;
        }
        std::uint32_t length = 0;
        stream >> length;
        stream.RequireRemaining(length);
        const std::uint32_t end = stream.GetMarker() + length;
        ReadSlot(stream, tag, length);
        const std::uint32_t position = stream.GetMarker();
        // A reader may leave the tail of a longer slot unread: the marker then jumps to the next
        // header. One that ran past its slot has misread the data.
        if (position < end) {
            stream.SetMarker(end);
        } else if (position > end) {
            throw DataFormatError();
        }
    }
}

std::uint32_t StorableObject::CountSlots(DataInputStream& stream, std::uint32_t length,
                                         std::uint32_t tag) {
    const std::uint32_t start = stream.GetMarker();
    const std::uint32_t end = start + std::min(length, stream.RemainingBytes());
    std::uint32_t count = 0;
    // at never passes end, so the subtraction cannot wrap. With 20 bytes, a slot of length 4 moves
    // at by 12; the 8 left hold one more header, accepted only with length 0.
    for (std::uint32_t at = start; end - at >= 8;) {
        stream.SetMarker(at);
        std::uint32_t slotTag = 0;
        std::uint32_t slotLength = 0;
        stream >> slotTag >> slotLength;
        if (slotTag == 0 || slotLength > end - at - 8) {
            break;
        }
        if (slotTag == tag) {
            ++count;
        }
        at += 8 + slotLength;
    }
    stream.SetMarker(start);
    return count;
}

StorableObject::StorableObject(const StorableObject& other)
    : mKeptSlots(other.mKeptSlots ? std::make_unique<VectorOutputStream>(*other.mKeptSlots)
                                  : nullptr) {}

StorableObject& StorableObject::operator=(const StorableObject& other) {
    if (this != &other) {
        mKeptSlots =
            other.mKeptSlots ? std::make_unique<VectorOutputStream>(*other.mKeptSlots) : nullptr;
    }
    return *this;
}

const VectorOutputStream& StorableObject::GetKeptSlots() const {
    static const VectorOutputStream kNone;
    return mKeptSlots ? *mKeptSlots : kNone;
}

void StorableObject::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (!mKeptSlots) {
        mKeptSlots = std::make_unique<VectorOutputStream>();
    }
    *mKeptSlots << tag << length;
    mKeptSlots->write(stream, length);
}

void StorableObject::WriteSlots(DataOutputStream& stream) {
    if (mKeptSlots && !mKeptSlots->empty()) {
        stream.WriteData(mKeptSlots->GetData().data(), mKeptSlots->size());
    }
}
