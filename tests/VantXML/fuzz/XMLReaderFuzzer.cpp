// libFuzzer entry for the XML reader.
#include "VantXML/XMLReaderFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseXMLReader(data, size);
    return 0;
}
