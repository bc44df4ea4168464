/*
 * Bounds checks for a slot being read, taken from the stream's marker.
 */
#include "Engine/SlotReading.h"

#include "Engine/DataInputStream.h"
#include "Engine/StorableObject.h"

std::uint32_t SlotBytesLeft(DataInputStream& stream, std::uint32_t end) {
    const std::uint32_t position = stream.GetMarker();
    // At position 12 with end 10 the unsigned difference would wrap, so nothing is left.
    return position < end ? end - position : 0;
}

void RequireSlotBytes(DataInputStream& stream, std::uint32_t end, std::uint32_t count) {
    if (SlotBytesLeft(stream, end) < count) {
        throw StorableObject::DataFormatError();
    }
}
