// Decoded Qt images handed to Quartz: the pixels copied into a new image
// with premultiplied alpha first. Private to System/Carbon/Qt.
#pragma once

#include <cstddef>

class QImage;
typedef struct CGImage* CGImageRef;

namespace Carbon::Internal {

// The most bytes one decoded picture may take, in megabytes, for Qt's
// reader and for the image made from it.
constexpr int kImageAllocationLimit = 256;

// A new image of the picture; null for a null picture or one whose pixels
// would take more than the allocation limit.
CGImageRef NewQuartzImage(const QImage& picture);

} // namespace Carbon::Internal
