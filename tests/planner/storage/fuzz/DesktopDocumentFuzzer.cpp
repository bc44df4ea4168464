// libFuzzer entry for reading desktop documents.
#include "planner/storage/DesktopDocumentFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseDesktopDocument(data, size);
    return 0;
}
