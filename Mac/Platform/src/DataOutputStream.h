// The writing half of the binary encoding every stored object uses: all
// multi-byte values big-endian, on every processor.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <cstdint>
#include <string>

class DataInputStream;

namespace MacFramework {
class String;
}

class DataOutputStream {
public:
    virtual ~DataOutputStream() = default;

    // The write position, a byte offset from the start of the stream.
    virtual std::uint32_t GetMarker() = 0;
    virtual void SetMarker(std::uint32_t marker) = 0;
    // Writes the bytes at the position and advances it.
    virtual void WriteData(const unsigned char* bytes, std::uint32_t count) = 0;

    // Copies count bytes from the source, in pieces of at most 1024 bytes.
    void write(DataInputStream& source, std::uint32_t count);

    DataOutputStream& operator<<(unsigned char value) {
        PutBigEndian(value);
        return *this;
    }
    DataOutputStream& operator<<(char value);
    DataOutputStream& operator<<(signed char value);
    DataOutputStream& operator<<(bool value);
    DataOutputStream& operator<<(std::int16_t value);
    DataOutputStream& operator<<(std::uint16_t value) {
        PutBigEndian(value);
        return *this;
    }
    DataOutputStream& operator<<(std::int32_t value);
    DataOutputStream& operator<<(std::uint32_t value) {
        PutBigEndian(value);
        return *this;
    }
    DataOutputStream& operator<<(std::uint64_t value) {
        PutBigEndian(value);
        return *this;
    }
    DataOutputStream& operator<<(unsigned long long value) {
        return *this << static_cast<std::uint64_t>(value);
    }
    DataOutputStream& operator<<(float value);
    DataOutputStream& operator<<(double value);
    // The bytes of the C string, with no count and no terminator.
    DataOutputStream& operator<<(const char* text);
    // A u32 byte count, then the bytes.
    DataOutputStream& operator<<(const std::string& text);
    // A u32 count of UTF-16 units, then each unit big-endian; characters
    // above U+FFFF are written as surrogate pairs, values beyond Unicode as
    // U+FFFD.
    DataOutputStream& operator<<(const std::wstring& text);
    DataOutputStream& operator<<(const wchar_t* text);
    // A u32 count of UTF-16 units, then each unit big-endian.
    DataOutputStream& operator<<(CFStringRef text);
    DataOutputStream& operator<<(const MacFramework::String& text);

    // Writes UTF-16 units big-endian, without a count.
    void WriteUTF16Units(const std::uint16_t* units, std::size_t count);

protected:
    // Memory a stream may lay open at its write position, [mRoom, mRoomEnd),
    // for fixed-size values to be stored straight into it: a document save
    // writes millions of small values, and each would otherwise cost a
    // virtual call and a bounds check of the stream's own. A stream that
    // opens room treats mRoom as its write position and brings its own
    // bookkeeping up to date before any of its functions does its work.
    // Mutable, so that a const function can close the room.
    mutable unsigned char* mRoom = nullptr;
    mutable unsigned char* mRoomEnd = nullptr;

private:
    template <typename Unsigned>
    void PutBigEndian(Unsigned value) {
        unsigned char bytes[sizeof(Unsigned)];
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
            bytes[i] = static_cast<unsigned char>(value >> (8 * (sizeof(Unsigned) - 1 - i)));
        }
        if (static_cast<std::size_t>(mRoomEnd - mRoom) >= sizeof(Unsigned)) {
            __builtin_memcpy(mRoom, bytes, sizeof bytes);
            mRoom += sizeof bytes;
        } else {
            WriteData(bytes, sizeof bytes);
        }
    }
};

void ByteSwap(std::uint32_t& value);
void ByteSwap(std::uint64_t& value);
