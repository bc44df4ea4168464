#include "Engine/VectorOutputStream.h"

#include <cstring>
#include <stdexcept>

void VectorOutputStream::WriteData(const unsigned char* bytes, std::uint32_t count) {
    const std::uint64_t end = std::uint64_t(mMarker) + count;
    if (end > 0xFFFFFFFFu) {
        throw std::length_error("VectorOutputStream: data beyond 4 GB");
    }
    if (end > mData.size()) {
        mData.resize(end, 0);
    }
    if (count > 0) {
        std::memcpy(mData.data() + mMarker, bytes, count);
    }
    mMarker = static_cast<std::uint32_t>(end);
}

void VectorOutputStream::clear() {
    mData.clear();
    mMarker = 0;
}
