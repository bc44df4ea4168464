#include "Engine/StorableObject.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

StorableObject::SlotWriter::SlotWriter(DataOutputStream& stream, std::uint32_t tag)
    : mStream(stream)
    , mUncaughtExceptions(std::uncaught_exceptions()) {
    mStream << tag << std::uint32_t(0);
    mStart = mStream.GetMarker();
}

StorableObject::SlotWriter::~SlotWriter() noexcept(false) {
    // While an exception unwinds the write is abandoned anyway; patching the
    // length could only throw a second one.
    if (std::uncaught_exceptions() > mUncaughtExceptions) {
        return;
    }
    const std::uint32_t end = mStream.GetMarker();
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
        if (position < end) {
            stream.SetMarker(end);
        } else if (position > end) {
            throw DataFormatError();
        }
    }
}

void StorableObject::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    // The slot's header as it is written, big-endian.
    for (const std::uint32_t value : {tag, length}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            mKeptSlots.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    // Checked before the room is made, so a false length allocates nothing.
    stream.RequireRemaining(length);
    const std::size_t start = mKeptSlots.size();
    mKeptSlots.resize(start + length);
    if (length > 0) {
        stream.ReadData(mKeptSlots.data() + start, length);
    }
}

void StorableObject::WriteSlots(DataOutputStream& stream) {
    if (!mKeptSlots.empty()) {
        stream.WriteData(mKeptSlots.data(), static_cast<std::uint32_t>(mKeptSlots.size()));
    }
}
