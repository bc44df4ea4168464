/*
 * Turns integers, strings and URLs into the bytes that cross the bridge's pipes, and back. The
 * sized integer functions are casts around two templates that do the byte order, and a field is a
 * u32 count followed by raw bytes. The last four functions touch no stream: they convert between
 * CoreFoundation objects and the byte strings that fields carry. The bytes hold no type marks and
 * nothing is remembered between calls, so a reader must ask for the same widths in the same order
 * as they were written.
 */
#include "Vantrell/HotSync/Wire.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <array>
#include <istream>
#include <ostream>

namespace Vantrell::HotSync::Wire {

namespace {

template <std::size_t N>
void PutBigEndian(std::ostream& out, std::uint32_t value) {
    std::array<char, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        // The lowest byte goes into the last slot: with N = 2, 0x1234 is sent as 12 34.
        bytes[N - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    out.write(bytes.data(), N);
}

template <std::size_t N>
bool GetBigEndian(std::istream& in, std::uint32_t& value) {
    std::array<char, N> bytes{};
    if (!in.read(bytes.data(), N)) {
        return false;
    }
    std::uint32_t result = 0;
    for (char byte : bytes) {
        // Where char is signed, a byte such as 0xF0 would widen to 0xFFFFFFF0 and overwrite the
        // bytes gathered before it, hence the cast. The bytes 12 F0 give 0x12, then 0x12F0.
        result = (result << 8) | static_cast<unsigned char>(byte);
    }
    value = result;
    return true;
}

} // namespace

void PutByte(std::ostream& out, std::uint8_t value) {
    PutBigEndian<1>(out, value);
}

void PutU16(std::ostream& out, std::uint16_t value) {
    PutBigEndian<2>(out, value);
}

void PutU32(std::ostream& out, std::uint32_t value) {
    PutBigEndian<4>(out, value);
}

void PutI32(std::ostream& out, std::int32_t value) {
    // Negative codes travel as two's complement: -2804 goes out as FF FF F5 0C, and GetI32 casts
    // it back.
    PutBigEndian<4>(out, static_cast<std::uint32_t>(value));
}

void PutField(std::ostream& out, const std::string& bytes) {
    if (bytes.size() > kMaxFieldLength) {
        // The zero count must still be sent, or the reader would take the next value for this
        // field's count.
        PutU32(out, 0);
        return;
    }
    PutU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool GetByte(std::istream& in, std::uint8_t& value) {
    std::uint32_t read = 0;
    if (!GetBigEndian<1>(in, read)) {
        return false;
    }
    value = static_cast<std::uint8_t>(read);
    return true;
}

bool GetU16(std::istream& in, std::uint16_t& value) {
    std::uint32_t read = 0;
    if (!GetBigEndian<2>(in, read)) {
        return false;
    }
    value = static_cast<std::uint16_t>(read);
    return true;
}

bool GetU32(std::istream& in, std::uint32_t& value) {
    return GetBigEndian<4>(in, value);
}

bool GetI32(std::istream& in, std::int32_t& value) {
    std::uint32_t read = 0;
    if (!GetBigEndian<4>(in, read)) {
        return false;
    }
    value = static_cast<std::int32_t>(read);
    return true;
}

bool GetField(std::istream& in, std::string& bytes) {
    std::uint32_t length = 0;
    // A count of 65536 passes and 65537 does not. After a refusal the field's bytes are still in
    // the stream, so nothing more can be read from it in step.
    if (!GetU32(in, length) || length > kMaxFieldLength) {
        return false;
    }
    std::string read(length, '\0');
    if (length > 0 && !in.read(read.data(), length)) {
        return false;
    }
    bytes = std::move(read);
    return true;
}

std::string StringBytes(CFStringRef string) {
    const CFRange whole = CFRangeMake(0, CFStringGetLength(string));
    CFIndex length = 0;
    // Without a buffer this call only measures. With a loss byte of 0, conversion stops at the
    // first character UTF-8 cannot hold, such as a lone surrogate, so the length covers the text
    // before it.
    CFStringGetBytes(string, whole, kCFStringEncodingUTF8, 0, false, nullptr, 0, &length);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    CFStringGetBytes(string, whole, kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(bytes.data()), length, &length);
    bytes.resize(static_cast<std::size_t>(length));
    if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) {
        bytes.resize(zero);
    }
    return bytes;
}

// The caller owns the result and must release it, as with CreateURL.
CFStringRef CreateString(const std::string& bytes) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                   static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8, true);
}

std::string URLBytes(CFURLRef url) {
    std::string bytes(static_cast<std::size_t>(CFURLGetBytes(url, nullptr, 0)), '\0');
    CFURLGetBytes(url, reinterpret_cast<UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
    return bytes;
}

CFURLRef CreateURL(const std::string& bytes) {
    return CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8, nullptr);
}

} // namespace Vantrell::HotSync::Wire
