// The base of every object stored in the binary slot format: a body of
// slots (u32 tag, u32 length, payload) ended by a u32 0. Slots a reader does
// not know are kept and written back unchanged after the object's own.
#pragma once

#include "Engine/VectorOutputStream.h"
#include "Platform/DataFormatError.h"

#include <cstdint>
#include <exception>
#include <memory>

class DataInputStream;
class DataOutputStream;

class StorableObject {
public:
    using DataFormatError = ::DataFormatError;

    // Writes one slot: the tag and a placeholder length now, the real length
    // when the scope ends.
    class SlotWriter {
    public:
        SlotWriter(DataOutputStream& stream, std::uint32_t tag);
        ~SlotWriter() noexcept(false);
        SlotWriter(const SlotWriter&) = delete;
        SlotWriter& operator=(const SlotWriter&) = delete;

    private:
        DataOutputStream& mStream;
        std::uint32_t mStart;
        int mUncaughtExceptions;
    };

    StorableObject() = default;
    StorableObject(const StorableObject& other);
    StorableObject& operator=(const StorableObject& other);
    virtual ~StorableObject() = default;

    // Writes the object's slots and the terminating zero.
    void Write(DataOutputStream& stream);
    // Writes the object as one slot with the given tag.
    void WriteObject(DataOutputStream& stream, std::uint32_t tag);
    // Reads a body up to and including its terminating zero.
    void Read(DataInputStream& stream);

    // How many slots of the tag a body holds that begins at the stream's
    // marker and spans at most length bytes, found by stepping from slot
    // header to slot header without reading a payload; the marker is put
    // back. The count stops at the terminating zero, and at a slot whose
    // length runs past the body, which the read that follows refuses: it is
    // a hint for sizing, never trusted as the body's content.
    static std::uint32_t CountSlots(DataInputStream& stream, std::uint32_t length,
                                    std::uint32_t tag);

    // Empty when the object was read without unknown slots.
    const VectorOutputStream& GetKeptSlots() const;

protected:
    // Reads one slot's payload; tags a subclass does not know go to the base,
    // which keeps them.
    virtual void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length);
    // Writes the object's own slots, then calls the base for the kept ones.
    virtual void WriteSlots(DataOutputStream& stream);
    // Called once after the terminating zero has been read.
    virtual void ReadSlotsComplete() {}

private:
    // Made on the first unknown slot: nearly every object has none, and an
    // empty stream would cost each of a data set's records 40 bytes.
    std::unique_ptr<VectorOutputStream> mKeptSlots;
};
