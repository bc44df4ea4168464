// libFuzzer entry for the unflattener of events between our programs.
#include "System/AppleEvents/AEUnflattenFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseUnflatten(data, size);
    return 0;
}
