/*
 * Keeps one Quartz reference per object: construction adopts the caller's, copying retains
 * another, and destruction releases it.
 */
#include "Interface/Drawing/ColorSpace.h"

#include "Platform/ErrorCodeException.h"

#include <MacErrors.h>

namespace MacFramework {

ColorSpace::ColorSpace(CGColorSpaceRef space)
    : mSpace(space) {
    if (!mSpace) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, paramErr);
    }
}

ColorSpace::ColorSpace(const ColorSpace& other)
    : mSpace(CGColorSpaceRetain(other.mSpace)) {}

ColorSpace& ColorSpace::operator=(const ColorSpace& other) {
    // Equal pointers, including self-assignment, need no change of count. Otherwise the new space
    // is retained before the old one is released, and each object still owns exactly one
    // reference.
    if (mSpace != other.mSpace) {
        CGColorSpaceRetain(other.mSpace);
        CGColorSpaceRelease(mSpace);
        mSpace = other.mSpace;
    }
    return *this;
}

ColorSpace::~ColorSpace() {
    CGColorSpaceRelease(mSpace);
}

ColorSpace ColorSpace::DeviceRGB() {
    return ColorSpace(CGColorSpaceCreateDeviceRGB());
}

ColorSpace ColorSpace::GenericGray() {
    return ColorSpace(CGColorSpaceCreateWithName(kCGColorSpaceGenericGray));
}

} // namespace MacFramework
