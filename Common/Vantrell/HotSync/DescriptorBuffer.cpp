/*
 * Moves bytes between a stream and a descriptor through one fixed buffer, which serves as either
 * the get area or the put area, as the constructor's direction decides. Reading refills it in
 * underflow, after an optional wait with poll; writing empties it through WriteOut, called by
 * overflow when it is full and by sync on a flush.
 */
#include "Vantrell/HotSync/DescriptorBuffer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace Vantrell::HotSync {

DescriptorBuffer::DescriptorBuffer(int descriptor, Direction direction,
                                   std::chrono::milliseconds deadline)
    : mDescriptor(descriptor)
    , mDeadline(deadline) {
    if (direction == Direction::kRead) {
        // An empty get area makes the first read call underflow.
        setg(mBuffer.data(), mBuffer.data(), mBuffer.data());
    } else {
        setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
    }
}

DescriptorBuffer::int_type DescriptorBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (mDescriptor < 0 || mTimedOut) {
        return traits_type::eof();
    }
    if (mDeadline.count() >= 0) {
        // The end time is fixed before the loop, so interruptions do not extend the wait: with a
        // deadline of 500 ms and a signal after 200, the next poll waits about 300.
        const auto until = std::chrono::steady_clock::now() + mDeadline;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd wanted{mDescriptor, POLLIN, 0};
            const int ready =
                ::poll(&wanted, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (ready > 0) {
                break;
            }
            if (ready == 0) {
                // Stays set, so later reads end at once instead of waiting again.
                mTimedOut = true;
                return traits_type::eof();
            }
            if (errno != EINTR) {
                return traits_type::eof();
            }
        }
    }
    ssize_t count = 0;
    do {
        // Takes whatever has arrived, up to the buffer's size, without waiting for it to fill.
        count = ::read(mDescriptor, mBuffer.data(), mBuffer.size());
    } while (count == -1 && errno == EINTR);
    if (count <= 0) {
        return traits_type::eof();
    }
    setg(mBuffer.data(), mBuffer.data(), mBuffer.data() + count);
    return traits_type::to_int_type(*gptr());
}

bool DescriptorBuffer::WriteOut() {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t count = ::write(mDescriptor, next, static_cast<std::size_t>(pptr() - next));
        if (count == -1 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        // A write may take only part of the data; the loop goes on with the rest.
        next += count;
    }
    setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
    return true;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type character) {
    if (mDescriptor < 0 || !WriteOut()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(character);
        // WriteOut has just emptied the buffer, so there is room for the character that did not
        // fit.
        pbump(1);
    }
    return traits_type::not_eof(character);
}

int DescriptorBuffer::sync() {
    // A buffer made for reading has no put area and nothing to flush.
    if (pbase() == nullptr) {
        return 0;
    }
    return mDescriptor >= 0 && WriteOut() ? 0 : -1;
}

} // namespace Vantrell::HotSync
