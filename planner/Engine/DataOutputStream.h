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

    // The write position, as GetMarker gives it, found without a call while
    // the stream has room open.
    std::uint32_t Position() {
        return mRoom != nullptr ? mRoomBaseMarker + static_cast<std::uint32_t>(mRoom - mRoomBase)
                                : GetMarker();
    }
    // Overwrites the four bytes written at an earlier position with the
    // value, big-endian, in the memory the room lies in, and says whether
    // it could: false (and nothing written) when they lie elsewhere.
    bool PatchWrittenUInt32(std::uint32_t marker, std::uint32_t value) {
        if (mRoom == nullptr || marker < mRoomBaseMarker ||
            std::size_t(marker - mRoomBaseMarker) + 4 > std::size_t(mRoom - mRoomBase)) {
            return false;
        }
        const std::uint32_t bytes = __builtin_bswap32(value);
        __builtin_memcpy(mRoomBase + (marker - mRoomBaseMarker), &bytes, sizeof bytes);
        return true;
    }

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
    // While room is open: the memory of the stream's position
    // mRoomBaseMarker, from where every byte up to mRoom is the stream's
    // data and may be overwritten in place.
    mutable unsigned char* mRoomBase = nullptr;
    std::uint32_t mRoomBaseMarker = 0;

    // Writes the bytes, stored straight into the open room when they fit.
    void Put(const unsigned char* bytes, std::uint32_t count) {
        if (static_cast<std::size_t>(mRoomEnd - mRoom) >= count) {
            if (count > 0) {
                __builtin_memcpy(mRoom, bytes, count);
                mRoom += count;
            }
        } else {
            WriteData(bytes, count);
        }
    }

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
