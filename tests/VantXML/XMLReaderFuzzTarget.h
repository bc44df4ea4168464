// Drives the XML reader over arbitrary bytes, node by node and through the
// element-level walk the system's readers use. Shared by the libFuzzer target
// and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseXMLReader(const std::uint8_t* data, std::size_t size);
