// libFuzzer entry for OmniFocus databases' contents.xml; its seeds are in
// data/OmniFocusCorpus.
#include "planner/storage/OmniFocusFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseOmniFocusConversion(data, size);
    return 0;
}
