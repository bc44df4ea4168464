// Reads arbitrary bytes the way the handheld conduit meets them: as a place
// database file whose block and records are parsed as a load does, and as
// the handheld application's two preferences. Whatever a parser accepts
// must write back to bytes that read again to the same bytes. Shared by the
// container's libFuzzer target and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseHandheldRecords(const std::uint8_t* data, std::size_t size);
