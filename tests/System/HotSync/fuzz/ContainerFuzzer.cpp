// libFuzzer entry for the Palm database file reader.
#include "System/HotSync/ContainerFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseContainerReader(data, size);
    return 0;
}
