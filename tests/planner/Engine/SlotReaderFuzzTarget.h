// Reads a nested slot object from arbitrary bytes, as a document or a
// handheld record is read, then writes it and reads it back; true when the
// bytes held a record. Shared by the libFuzzer target and the test that
// replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

bool ExerciseSlotReader(const std::uint8_t* data, std::size_t size);
