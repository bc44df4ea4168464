// Quartz colour spaces: device RGB and the generic spaces by name, counted
// by references.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

#include <cstddef>

typedef struct CGColorSpace* CGColorSpaceRef;

enum CGColorSpaceModel : SInt32 {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
};

// Names of the generic colour spaces.
extern const CFStringRef kCGColorSpaceGenericGray;
extern const CFStringRef kCGColorSpaceGenericRGB;

// Each Create call gives the caller one reference; null for an unknown name.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
// Cyan, magenta, yellow and black: four components.
CGColorSpaceRef CGColorSpaceCreateDeviceCMYK();
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name);
// Both accept null.
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);

namespace Carbon {

// The number of references the colour space holds.
CFIndex GetColorSpaceRetainCount(CGColorSpaceRef space);

} // namespace Carbon
