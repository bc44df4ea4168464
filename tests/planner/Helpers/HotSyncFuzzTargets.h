// The fuzz targets of the pipe protocol, shared by the libFuzzer programs and
// the replay of their corpora: HotSyncBridge's request loop over a fake
// library, and the client reading replies.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as HotSyncBridge's whole input.
void ExerciseBridgeLoop(const std::uint8_t* data, std::size_t size);
// The bytes as every reply the client reads, through each operation in turn
// until the client gives up.
void ExerciseReplyReader(const std::uint8_t* data, std::size_t size);
