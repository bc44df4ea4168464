/*
 * Decodes big-endian numbers, flags and counted strings from a byte stream. The extraction
 * operators get their bytes through ReadBigEndian, which takes them from the window between
 * mViewNext and mViewLimit or falls back to ReadData. A string is a 32-bit count followed by that
 * many units, and the count is checked against the bytes remaining before any unit is read. Both
 * wide string forms share ReadUTF16String. Values are read without any tag, so callers must
 * extract them in the order and widths in which they were written.
 */
#include "Engine/DataInputStream.h"

#include "Engine/StorableObject.h"
#include "Platform/ConvertUTF.h"
#include "Platform/String.h"

#include <bit>
#include <cstddef>

namespace {
template <typename Unsigned>
Unsigned DecodeBigEndian(const unsigned char* bytes) {
    // Shifting makes the result independent of the host's byte order: bytes 01 02 give 0x01, then
    // 0x0102, which is 258.
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
        value = static_cast<Unsigned>((value << 8) | bytes[i]);
    return value;
}

// Control characters other than tab, line feed and carriage return are dropped, zero included.
// Everything from 0x20 up passes, so UTF-8 bytes and surrogates survive.
bool IsKeptUnit(std::uint32_t unit) {
    return unit >= 0x20 || unit == 0x09 || unit == 0x0A || unit == 0x0D;
}
} // namespace

template <typename Unsigned>
Unsigned DataInputStream::ReadBigEndian() {
    // Straight from the stream's bytes when they are in view; otherwise
    // through ReadData, which checks the end and refills.
    if (mViewLimit - mViewNext >= static_cast<std::ptrdiff_t>(sizeof(Unsigned))) {
        const Unsigned value = DecodeBigEndian<Unsigned>(mViewNext);
        mViewNext += sizeof(Unsigned);
        return value;
    }
    // Also reached when a value straddles the end of the view, such as 3 bytes left for a 4-byte
    // value; mViewNext has not moved by then.
    unsigned char bytes[sizeof(Unsigned)];
    ReadData(bytes, sizeof bytes);
    return DecodeBigEndian<Unsigned>(bytes);
}

// A count equal to what remains passes, since a string may end the stream.
void DataInputStream::RequireRemaining(std::uint64_t count) const {
    if (count > RemainingBytes())
        throw StorableObject::DataFormatError();
}

DataInputStream& DataInputStream::operator>>(unsigned char& value) {
    value = ReadBigEndian<std::uint8_t>();
    return *this;
}

DataInputStream& DataInputStream::operator>>(char& value) {
    value = static_cast<char>(ReadBigEndian<std::uint8_t>());
    return *this;
}

DataInputStream& DataInputStream::operator>>(signed char& value) {
    value = static_cast<signed char>(ReadBigEndian<std::uint8_t>());
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::int16_t& value) {
    // The unsigned bits are reinterpreted as two's complement: 0xFFFE becomes -2.
    value = static_cast<std::int16_t>(ReadBigEndian<std::uint16_t>());
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::uint16_t& value) {
    value = ReadBigEndian<std::uint16_t>();
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::int32_t& value) {
    value = static_cast<std::int32_t>(ReadBigEndian<std::uint32_t>());
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::uint32_t& value) {
    value = ReadBigEndian<std::uint32_t>();
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::uint64_t& value) {
    value = ReadBigEndian<std::uint64_t>();
    return *this;
}

DataInputStream& DataInputStream::operator>>(unsigned long long& value) {
    value = ReadBigEndian<std::uint64_t>();
    return *this;
}

DataInputStream& DataInputStream::operator>>(float& value) {
    value = std::bit_cast<float>(ReadBigEndian<std::uint32_t>());
    return *this;
}

DataInputStream& DataInputStream::operator>>(double& value) {
    value = std::bit_cast<double>(ReadBigEndian<std::uint64_t>());
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::string& text) {
    std::uint32_t count = 0;
    *this >> count;
    RequireRemaining(count);
    // Cleared only after the count passes, so a refused count leaves the old text in place.
    text.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Dropped bytes are still consumed, which keeps the stream aligned for the next value; the
        // text may be shorter than its count.
        const unsigned char byte = ReadBigEndian<std::uint8_t>();
        if (IsKeptUnit(byte))
            text.push_back(static_cast<char>(byte));
    }
    return *this;
}

std::u16string DataInputStream::ReadUTF16String() {
    std::uint32_t count = 0;
    *this >> count;
    // Widened before doubling: a count of 0x80000000 would wrap to 0 in 32 bits and pass the
    // check.
    RequireRemaining(std::uint64_t(count) * 2);
    std::u16string units;
    units.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t unit = ReadBigEndian<std::uint16_t>();
        if (IsKeptUnit(unit))
            units.push_back(static_cast<char16_t>(unit));
    }
    return units;
}

DataInputStream& DataInputStream::operator>>(std::wstring& text) {
    const std::u16string units = ReadUTF16String();
    text.clear();
    const char16_t* end = units.data() + units.size();
    // The loop has no step of its own: DecodeUTF16 advances position past the units it takes.
    for (const char16_t* position = units.data(); position != end;)
        text.push_back(static_cast<wchar_t>(Vantrell::DecodeUTF16(position, end)));
    return *this;
}

DataInputStream& DataInputStream::operator>>(MacFramework::String& text) {
    const std::u16string units = ReadUTF16String();
    // Most records' notes and many other strings are empty: they share the
    // one empty string instead of each holding a string object of its own.
    text = units.empty() ? MacFramework::String()
                         : MacFramework::String(reinterpret_cast<const UniChar*>(units.data()),
                                                static_cast<std::int32_t>(units.size()));
    return *this;
}

DataInputStream& operator>>(DataInputStream& stream, bool& value) {
    unsigned char byte = 0;
    stream >> byte;
    // Any nonzero byte reads as true.
    value = byte != 0;
    return stream;
}
