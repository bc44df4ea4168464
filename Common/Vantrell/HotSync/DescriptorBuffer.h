// Vantrell::HotSync::DescriptorBuffer: a buffered stream buffer over a pipe's
// descriptor, for reading with a deadline or for writing. It does not close
// the descriptor.
#pragma once

#include <array>
#include <chrono>
#include <streambuf>

namespace Vantrell::HotSync {

class DescriptorBuffer : public std::streambuf {
public:
    enum class Direction { kRead, kWrite };

    // Reading: each read waits at most the deadline (negative: without
    // limit) for data, and ends the input when it expires. Writing: a failed
    // write (the reader gone) fails the stream.
    DescriptorBuffer(int descriptor, Direction direction,
                     std::chrono::milliseconds deadline = std::chrono::milliseconds(-1));
    ~DescriptorBuffer() override = default;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // Whether the input ended because the deadline expired.
    bool TimedOut() const { return mTimedOut; }

protected:
    int_type underflow() override;
    int_type overflow(int_type character) override;
    int sync() override;

private:
    bool WriteOut();

    int mDescriptor;
    std::chrono::milliseconds mDeadline;
    bool mTimedOut = false;
    std::array<char, 4096> mBuffer{};
};

} // namespace Vantrell::HotSync
