// Drives the request parser over arbitrary bytes, whole and in two pieces,
// and checks that both give the same request. Shared by the libFuzzer target
// and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

void ExerciseRequestParser(const std::uint8_t* data, std::size_t size);
