// The reading half of the binary encoding every stored object uses. Counts
// read from the data are checked against the bytes that remain before
// anything is allocated or read, so corrupt data gives a data-format error.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace MacFramework {
class String;
}

class DataInputStream {
public:
    virtual ~DataInputStream() = default;

    virtual std::uint32_t GetMarker() = 0;
    virtual void SetMarker(std::uint32_t marker) = 0;
    // Reads exactly count bytes or throws.
    virtual void ReadData(unsigned char* bytes, std::uint32_t count) = 0;
    // Reads at most count bytes and returns how many were read.
    virtual std::uint32_t ReadUpTo(unsigned char* bytes, std::uint32_t count) = 0;
    virtual bool EndOfFile() const = 0;
    // How many bytes remain after the position.
    virtual std::uint32_t RemainingBytes() const = 0;

    // Throws a data-format error unless count bytes remain.
    void RequireRemaining(std::uint64_t count) const;

    // The fixed-width fields, decoded in place when the stream shows its
    // bytes: a record is dozens of them, read in a loop over every record.
    DataInputStream& operator>>(unsigned char& value) {
        value = ReadBigEndian<std::uint8_t>();
        return *this;
    }
    DataInputStream& operator>>(char& value) {
        value = static_cast<char>(ReadBigEndian<std::uint8_t>());
        return *this;
    }
    DataInputStream& operator>>(signed char& value) {
        value = static_cast<signed char>(ReadBigEndian<std::uint8_t>());
        return *this;
    }
    DataInputStream& operator>>(std::int16_t& value) {
        value = static_cast<std::int16_t>(ReadBigEndian<std::uint16_t>());
        return *this;
    }
    DataInputStream& operator>>(std::uint16_t& value) {
        value = ReadBigEndian<std::uint16_t>();
        return *this;
    }
    DataInputStream& operator>>(std::int32_t& value) {
        value = static_cast<std::int32_t>(ReadBigEndian<std::uint32_t>());
        return *this;
    }
    DataInputStream& operator>>(std::uint32_t& value) {
        value = ReadBigEndian<std::uint32_t>();
        return *this;
    }
    DataInputStream& operator>>(std::uint64_t& value) {
        value = ReadBigEndian<std::uint64_t>();
        return *this;
    }
    DataInputStream& operator>>(unsigned long long& value) {
        value = ReadBigEndian<std::uint64_t>();
        return *this;
    }
    DataInputStream& operator>>(float& value) {
        value = std::bit_cast<float>(ReadBigEndian<std::uint32_t>());
        return *this;
    }
    DataInputStream& operator>>(double& value) {
        value = std::bit_cast<double>(ReadBigEndian<std::uint64_t>());
        return *this;
    }
    // Strings drop every unit below 0x20 other than TAB, LF and CR.
    DataInputStream& operator>>(std::string& text);
    // Surrogate pairs are joined back into one wide character.
    DataInputStream& operator>>(std::wstring& text);
    // Assigned only once every unit was read.
    DataInputStream& operator>>(MacFramework::String& text);

    // Reads a u32 count and that many UTF-16 units, dropping control units.
    std::u16string ReadUTF16String();

protected:
    // A stream that holds the bytes after its position in memory shows them
    // here (from next up to limit), so that fixed-width fields are decoded in
    // place rather than through a ReadData call each. Such a stream counts
    // its marker from mViewNext, which these reads move on. Streams that
    // keep no bytes leave the view empty.
    const unsigned char* mViewNext = nullptr;
    const unsigned char* mViewLimit = nullptr;

private:
    // Straight from the stream's bytes when they are in view; otherwise
    // through ReadData, which checks the end and refills.
    template <typename Unsigned>
    Unsigned ReadBigEndian() {
        if (mViewLimit - mViewNext >= static_cast<std::ptrdiff_t>(sizeof(Unsigned))) {
            const Unsigned value = DecodeBigEndian<Unsigned>(mViewNext);
            mViewNext += sizeof(Unsigned);
            return value;
        }
        return ReadBigEndianThroughReadData<Unsigned>();
    }
    template <typename Unsigned>
    Unsigned ReadBigEndianThroughReadData();
    // One load and, on a little-endian machine, a byte swap.
    template <typename Unsigned>
    static Unsigned DecodeBigEndian(const unsigned char* bytes) {
        Unsigned value;
        std::memcpy(&value, bytes, sizeof value);
        if constexpr (std::endian::native == std::endian::little && sizeof(Unsigned) == 2) {
            value = __builtin_bswap16(value);
        } else if constexpr (std::endian::native == std::endian::little && sizeof(Unsigned) == 4) {
            value = __builtin_bswap32(value);
        } else if constexpr (std::endian::native == std::endian::little && sizeof(Unsigned) == 8) {
            value = __builtin_bswap64(value);
        }
        return value;
    }
};

DataInputStream& operator>>(DataInputStream& stream, bool& value);
