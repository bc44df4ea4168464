// libFuzzer entry for the rule, duration and date texts.
#include "planner/storage/ExchangeFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseXCalTexts(data, size);
    return 0;
}
