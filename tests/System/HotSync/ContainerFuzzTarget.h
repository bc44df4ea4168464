// Reads arbitrary bytes as a Palm database file; whatever it accepts must
// write back to the same bytes, read again to the same database, and hold
// only pieces that lie inside the input. Shared by the libFuzzer target and
// the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseContainerReader(const std::uint8_t* data, std::size_t size);
