// Quartz colour spaces as small objects with a model and a reference count;
// drawing in them comes with the Quartz back ends.
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGColorSpace.h>

#include <atomic>

// Represents a colour space by its model and an atomic reference count. Creating functions return
// an object holding one reference for the caller; retain and release move the count, and the last
// release deletes it. The queries accept null.
struct CGColorSpace {
    explicit CGColorSpace(CGColorSpaceModel model)
        : model(model) {}
    const CGColorSpaceModel model;
    std::atomic<CFIndex> references{1};
};

const CFStringRef kCGColorSpaceGenericGray = CFSTR("kCGColorSpaceGenericGray");
const CFStringRef kCGColorSpaceGenericRGB = CFSTR("kCGColorSpaceGenericRGB");

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    return new CGColorSpace(kCGColorSpaceModelRGB);
}

CGColorSpaceRef CGColorSpaceCreateDeviceCMYK() {
    return new CGColorSpace(kCGColorSpaceModelCMYK);
}

// Recognises only the two names above; null or another name gives null, which the other functions
// accept.
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name) {
    if (name && CFEqual(name, kCGColorSpaceGenericGray)) {
        return new CGColorSpace(kCGColorSpaceModelMonochrome);
    }
    if (name && CFEqual(name, kCGColorSpaceGenericRGB)) {
        return new CGColorSpace(kCGColorSpaceModelRGB);
    }
    return nullptr;
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
    if (space) {
        space->references.fetch_add(1);
    }
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
    // fetch_sub answers the count before subtracting, so exactly one caller sees 1 and deletes,
    // even when threads release together.
    if (space && space->references.fetch_sub(1) == 1) {
        delete space;
    }
}

std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
    if (!space) {
        return 0;
    }
    switch (space->model) {
    case kCGColorSpaceModelRGB:
        return 3;
    case kCGColorSpaceModelCMYK:
        return 4;
    // Covers the monochrome model; a new model with more components needs its own case.
    default:
        return 1;
    }
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) {
    return space ? space->model : kCGColorSpaceModelUnknown;
}

CFIndex Carbon::GetColorSpaceRetainCount(CGColorSpaceRef space) {
    return space ? space->references.load() : 0;
}
