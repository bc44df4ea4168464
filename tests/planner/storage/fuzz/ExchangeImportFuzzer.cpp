// libFuzzer entry for importing exchange files.
#include "planner/storage/ExchangeFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseExchangeImport(data, size);
    return 0;
}
