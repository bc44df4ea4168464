// libFuzzer entry for HotSyncBridge's request loop.
#include "planner/Helpers/HotSyncFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseBridgeLoop(data, size);
    return 0;
}
