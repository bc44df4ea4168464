// Reading from the caller's bytes.
#include "VantXML/BufferInputStream.h"

#include <algorithm>
#include <cstring>

namespace VantXML {

// Only the pointer is kept, so the bytes are not copied.
BufferInputStream::BufferInputStream(const void* bytes, std::uint32_t length)
    : mBytes(static_cast<const char*>(bytes))
    , mLength(length) {}

std::uint32_t BufferInputStream::ReadUpTo(char* buffer, std::uint32_t length) {
    // mPosition stays within mLength, so the subtraction cannot wrap: with 8 of 10 bytes read, a
    // request for 4 copies 2 and the next gives 0.
    const std::uint32_t count = std::min(length, mLength - mPosition);
    if (count > 0) {
        std::memcpy(buffer, mBytes + mPosition, count);
    }
    mPosition += count;
    return count;
}

void BufferInputStream::Restart() {
    mPosition = 0;
}

bool BufferInputStream::EndOfFile() {
    return mPosition >= mLength;
}

} // namespace VantXML
