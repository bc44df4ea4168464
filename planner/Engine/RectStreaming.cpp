#include "Engine/RectStreaming.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

#include <MacTypes.h>

#include <cstdint>

DataOutputStream& operator<<(DataOutputStream& stream, const Rect& rect) {
    return stream << std::int16_t(rect.top) << std::int16_t(rect.left) << std::int16_t(rect.bottom)
                  << std::int16_t(rect.right);
}

DataInputStream& operator>>(DataInputStream& stream, Rect& rect) {
    // Read into a copy so that a short stream leaves the rectangle as it was.
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    stream >> top >> left >> bottom >> right;
    rect = Rect{top, left, bottom, right};
    return stream;
}
