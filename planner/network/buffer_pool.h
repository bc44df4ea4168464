// Storage for request bodies kept from one request to the next.
// A body of many megabytes written into memory the process never touched
// costs a page fault per page, more than copying the bytes; a server that
// hands the same storage to the next request pays that once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace http::server {

class buffer_pool {
public:
    // Holds at most max_buffers buffers; one whose storage grew beyond
    // max_buffer_bytes is freed instead of kept.
    buffer_pool(std::size_t max_buffers, std::size_t max_buffer_bytes);
    buffer_pool(const buffer_pool&) = delete;
    buffer_pool& operator=(const buffer_pool&) = delete;

    // An empty string with the largest storage held of at most at_most
    // bytes, or a new one.
    std::string take(std::size_t at_most);
    // Empties the buffer and keeps its storage for a later take, when it is
    // within the cap and there is room (a larger buffer takes the place of
    // the smallest held).
    void give(std::string buffer);

    // Frees the storage held, the largest first, until at least bytes of it
    // are gone or none is left.
    void release(std::size_t bytes);

    std::size_t size() const { return mBuffers.size(); }
    // The storage held, in bytes.
    std::size_t held_bytes() const;

private:
    std::size_t mMaxBuffers;
    std::size_t mMaxBufferBytes;
    // Sorted by capacity, the largest last.
    std::vector<std::string> mBuffers;
};

} // namespace http::server
