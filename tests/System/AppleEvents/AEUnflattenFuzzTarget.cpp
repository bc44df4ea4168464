/*
 * Aborts on any broken round trip rather than reporting it, so that a fuzzer and a replaying test
 * both see the failure as a crash.
 */
#include "System/AppleEvents/AEUnflattenFuzzTarget.h"

#include "System/AppleEvents/AEFlatten.h"

#include <cstdlib>
#include <vector>

void ExerciseUnflatten(const std::uint8_t* data, std::size_t size) {
    AEDesc desc{typeNull, nullptr};
    if (AEFlatten::Unflatten(data, size, &desc) != noErr) {
        if (desc.dataHandle != nullptr) {
            std::abort();
        }
        return;
    }
    std::vector<std::uint8_t> once;
    // An accepted input bounds its own flattened form, so flattening may shorten but not grow it.
    if (AEFlatten::Flatten(desc, once) != noErr || once.size() > size) {
        std::abort();
    }
    AEDisposeDesc(&desc);
    std::vector<std::uint8_t> twice;
    if (AEFlatten::Unflatten(once.data(), once.size(), &desc) != noErr ||
        AEFlatten::Flatten(desc, twice) != noErr || twice != once) {
        std::abort();
    }
    AEDisposeDesc(&desc);
}
