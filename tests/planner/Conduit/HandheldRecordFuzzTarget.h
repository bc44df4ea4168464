// Reads arbitrary bytes the way the handheld conduit meets them: as a place
// database file whose block and records are parsed as a load does, as the
// handheld application's two preferences, and (the whole input and each
// record of a Palm database file) as an 'Apt3' record and as a Date Book and
// a Calendar event. Whatever the place and preference parsers accept must
// write back to bytes that read again to the same bytes; what the
// appointment parsers accept must be in range. Shared by the container's
// libFuzzer target and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseHandheldRecords(const std::uint8_t* data, std::size_t size);
