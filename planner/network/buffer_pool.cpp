#include "network/buffer_pool.h"

#include <algorithm>
#include <iterator>

namespace http::server {

buffer_pool::buffer_pool(std::size_t max_buffers, std::size_t max_buffer_bytes)
    : mMaxBuffers(max_buffers)
    , mMaxBufferBytes(max_buffer_bytes) {
    mBuffers.reserve(max_buffers);
}

std::string buffer_pool::take(std::size_t at_most) {
    // The first held buffer larger than at_most; the one before it fits.
    const auto larger = std::upper_bound(
        mBuffers.begin(), mBuffers.end(), at_most,
        [](std::size_t wanted, const std::string& held) { return wanted < held.capacity(); });
    if (larger == mBuffers.begin()) {
        return {};
    }
    const auto fits = std::prev(larger);
    std::string buffer = std::move(*fits);
    mBuffers.erase(fits);
    return buffer;
}

void buffer_pool::release(std::size_t bytes) {
    std::size_t freed = 0;
    while (freed < bytes && !mBuffers.empty()) {
        freed += mBuffers.back().capacity();
        mBuffers.pop_back();
    }
}

void buffer_pool::give(std::string buffer) {
    // Emptied first: what a later request reads is only what it wrote.
    buffer.clear();
    const std::size_t capacity = buffer.capacity();
    // A string's own small storage is not worth a place.
    if (capacity <= std::string().capacity() || capacity > mMaxBufferBytes) {
        return;
    }
    if (mBuffers.size() == mMaxBuffers) {
        if (mBuffers.empty() || mBuffers.front().capacity() >= capacity) {
            return;
        }
        mBuffers.erase(mBuffers.begin());
    }
    const auto at = std::upper_bound(
        mBuffers.begin(), mBuffers.end(), capacity,
        [](std::size_t wanted, const std::string& held) { return wanted < held.capacity(); });
    mBuffers.insert(at, std::move(buffer));
}

std::size_t buffer_pool::held_bytes() const {
    std::size_t bytes = 0;
    for (const std::string& buffer : mBuffers) {
        bytes += buffer.capacity();
    }
    return bytes;
}

} // namespace http::server
