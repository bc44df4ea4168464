#include "Engine/VectorOutputStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

void VectorOutputStream::WriteData(const unsigned char* bytes, std::uint32_t count) {
    const std::uint64_t end = std::uint64_t(mMarker) + count;
    if (end > 0xFFFFFFFFu)
        throw std::length_error("VectorOutputStream: data beyond 4 GB");
    // A marker moved past the end leaves a gap of zeros.
    if (mMarker > mData.size())
        mData.resize(mMarker, 0);
    // What falls within the data overwrites it; the rest is appended, with
    // no clearing of the new bytes first.
    const std::size_t within = std::min<std::size_t>(count, mData.size() - mMarker);
    if (within > 0)
        std::memcpy(mData.data() + mMarker, bytes, within);
    if (within < count)
        mData.insert(mData.end(), bytes + within, bytes + count);
    mMarker = static_cast<std::uint32_t>(end);
}

void VectorOutputStream::clear() {
    mData.clear();
    mMarker = 0;
}
