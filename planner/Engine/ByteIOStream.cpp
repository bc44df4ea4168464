/*
 * Reads and writes binary data in a block of memory supplied by the caller, which must outlive the
 * stream. Both directions check the bounds before touching memory, so a failed call leaves the
 * position where it was.
 */
#include "Engine/ByteIOStream.h"

#include "Platform/ErrorCodeException.h"

#include <MacErrors.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

ByteInputStream::ByteInputStream(const unsigned char* buffer, std::uint32_t length)
    : mBuffer(buffer)
    , mLength(length) {}

void ByteInputStream::SetMarker(std::uint32_t marker) {
    // A marker equal to the length is allowed and means the end of the data.
    if (marker > mLength) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, eofErr, "Engine/ByteIOStream",
                                __LINE__);
    }
    mPosition = marker;
}

void ByteInputStream::ReadData(unsigned char* bytes, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    if (count > RemainingBytes()) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, eofErr, "Engine/ByteIOStream",
                                __LINE__);
    }
    std::memcpy(bytes, mBuffer + mPosition, count);
    mPosition += count;
}

std::uint32_t ByteInputStream::ReadUpTo(unsigned char* bytes, std::uint32_t count) {
    // Asking for 16 bytes with 10 left yields 10; at the end the result is 0, not an error.
    count = std::min(count, RemainingBytes());
    if (count > 0) {
        std::memcpy(bytes, mBuffer + mPosition, count);
    }
    mPosition += count;
    return count;
}

ByteInputStream& operator>>(ByteInputStream& stream, std::string& text) {
    const std::uint32_t start = stream.mPosition;
    const std::uint32_t end = stream.mLength;
    const unsigned char* begin = stream.mBuffer + std::min(start, end);
    const unsigned char* last = stream.mBuffer + end;
    const unsigned char* nul = std::find(begin, last, 0);
    if (nul == last) {
        ThrowErrorCodeException("Unterminated string in ByteInputStream: \"" +
                                    std::string(begin, last) + "\"",
                                "Engine/ByteIOStream", 76);
    }
    text.assign(begin, nul);
    // Steps past the terminator: for "ab", NUL, "c" read from 0, the NUL is at 2 and the next read
    // starts at 3.
    stream.mPosition = static_cast<std::uint32_t>(nul - stream.mBuffer) + 1;
    return stream;
}

ByteOutputStream::ByteOutputStream(unsigned char* buffer, std::uint32_t capacity)
    : mBuffer(buffer)
    , mCapacity(capacity) {}

void ByteOutputStream::WriteData(const unsigned char* bytes, std::uint32_t count) {
    // Added in 64 bits because a 32-bit sum could wrap: position 10 plus 4294967290 would become 4
    // and pass.
    if (std::uint64_t(mPosition) + count > mCapacity) {
        throw std::runtime_error("ByteOutputStream buffer size exceeded");
    }
    if (count > 0) {
        std::memcpy(mBuffer + mPosition, bytes, count);
    }
    mPosition += count;
    mHighWaterMark = std::max(mHighWaterMark, mPosition);
}

ByteOutputStream& operator<<(ByteOutputStream& stream, const std::string& text) {
    // Text and terminator go out in one write, so either both fit or neither is written. The
    // reader stops at the first NUL, so text containing one comes back shortened.
    std::string withNul = text;
    withNul.push_back('\0');
    stream.WriteData(reinterpret_cast<const unsigned char*>(withNul.data()),
                     static_cast<std::uint32_t>(withNul.size()));
    return stream;
}
