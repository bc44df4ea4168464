// Helpers for reading one slot's payload: how much of it is left, and a
// data-format error when a slot is too short for the fields it must hold.
#pragma once

#include <cstdint>

class DataInputStream;

// Bytes of the slot left after the stream's position; end is where the
// slot's payload ends.
std::uint32_t SlotBytesLeft(DataInputStream& stream, std::uint32_t end);
// Throws StorableObject::DataFormatError unless count bytes of the slot are
// left.
void RequireSlotBytes(DataInputStream& stream, std::uint32_t end, std::uint32_t count);
