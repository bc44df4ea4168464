// libFuzzer entry for the client's reading of HotSyncBridge's replies.
#include "planner/Helpers/HotSyncFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseReplyReader(data, size);
    return 0;
}
