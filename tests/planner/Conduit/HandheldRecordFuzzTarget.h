// Reads arbitrary bytes as handheld records: the whole input, and each
// record of it when it is a Palm database file, as an 'Apt3' record and as a
// Date Book and a Calendar event. Refusals are the parsers' errors; what
// they accept must be in range. Shared by the container's libFuzzer target
// and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseHandheldRecords(const std::uint8_t* data, std::size_t size);
