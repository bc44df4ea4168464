// Pictures that the program carries in its resources folder, by name and
// type ("Place", "png").
#pragma once

#include <CoreGraphics/CGImage.h>

namespace Vantrell::Merrow::Interface {

// The picture, retained for the caller; null when the bundle has no such
// resource or it cannot be read, so that a view shows an empty picture
// rather than failing.
CGImageRef CopyBundleImage(const char* name, const char* type);

} // namespace Vantrell::Merrow::Interface
