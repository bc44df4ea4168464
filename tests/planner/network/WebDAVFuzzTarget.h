// Feeds arbitrary bytes to the WebDAV reply readers (multistatus for a
// collection and for one resource, and a granted lock). Shared by the
// libFuzzer target and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseWebDAVReaders(const std::uint8_t* data, std::size_t size);
