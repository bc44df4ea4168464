// Drives the unflattener over arbitrary bytes: whatever it accepts must
// flatten again, and that flattened form must read back to itself. Shared by
// the libFuzzer target and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseUnflatten(const std::uint8_t* data, std::size_t size);
