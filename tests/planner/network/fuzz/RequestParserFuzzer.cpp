// libFuzzer entry for the HTTP request parser.
#include "planner/network/RequestParserFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseRequestParser(data, size);
    return 0;
}
