// libFuzzer entry for the Palm database file reader and, behind it, the
// handheld conduit's parsers of the blocks, records and preferences.
#include "System/HotSync/ContainerFuzzTarget.h"
#include "planner/Conduit/HandheldRecordFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseContainerReader(data, size);
    ExerciseHandheldRecords(data, size);
    return 0;
}
