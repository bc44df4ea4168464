// libFuzzer entry for the Palm database file reader and the handheld record
// parsers behind it.
#include "System/HotSync/ContainerFuzzTarget.h"
#include "planner/Conduit/HandheldRecordFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseContainerReader(data, size);
    ExerciseHandheldRecords(data, size);
    return 0;
}
