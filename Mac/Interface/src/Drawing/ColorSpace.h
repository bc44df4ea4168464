// MacFramework::ColorSpace: owns a Quartz colour space; copies share it
// with a reference of their own.
#pragma once

#include <CoreGraphics/CGColorSpace.h>

namespace MacFramework {

class ColorSpace {
public:
    // Takes over the caller's reference; a null colour space throws
    // ErrorCodeException with paramErr (-50).
    explicit ColorSpace(CGColorSpaceRef space);
    ColorSpace(const ColorSpace& other);
    ColorSpace& operator=(const ColorSpace& other);
    ~ColorSpace();

    static ColorSpace DeviceRGB();
    static ColorSpace GenericGray();

    CGColorSpaceRef Get() const { return mSpace; }
    operator CGColorSpaceRef() const { return mSpace; }

private:
    CGColorSpaceRef mSpace;
};

} // namespace MacFramework
