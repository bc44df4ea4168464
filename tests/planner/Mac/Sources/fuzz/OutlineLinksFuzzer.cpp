// libFuzzer entry for outline links through every way a document comes in:
// the bytes are the generator's choices (GeneratedOutlines.h); its seeds
// are in data/OutlineLinksCorpus.
#include "planner/Mac/Sources/OutlineLinkDoors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TestSupport::ExerciseOutlineLinkDoors(data, size);
    return 0;
}
