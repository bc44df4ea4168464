// libFuzzer entry for the binary slot reader.
#include "planner/Engine/SlotReaderFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseSlotReader(data, size);
    return 0;
}
