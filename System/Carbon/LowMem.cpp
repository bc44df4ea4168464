// The keyboard's repeat timing. There is no system setting to read behind
// the toolbox, so these are the usual desktop defaults: half a second
// before the first repeat, then ten repeats a second.
#include <Carbon/LowMem.h>

namespace {

constexpr SInt16 kKeyThreshTicks = 30;
constexpr SInt16 kKeyRepThreshTicks = 6;

} // namespace

SInt16 LMGetKeyThresh() {
    return kKeyThreshTicks;
}

SInt16 LMGetKeyRepThresh() {
    return kKeyRepThreshTicks;
}
