// libFuzzer entry for the WebDAV reply readers.
#include "planner/network/WebDAVFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseWebDAVReaders(data, size);
    return 0;
}
