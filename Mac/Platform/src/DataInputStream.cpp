/*
 * Decodes counted strings and booleans from the big-endian stream, and supplies the path that
 * fixed-width reads take when too few bytes are in view. A string reader takes a 32-bit count,
 * checks it against the bytes that remain, then reads the units and drops control characters.
 * ReadUTF16String does this for 16-bit text, and the wide and MacFramework string operators
 * convert its result.
 */
#include "Platform/DataInputStream.h"

#include "Platform/ConvertUTF.h"
#include "Platform/DataFormatError.h"
#include "Platform/String.h"

#include <cstddef>

namespace {
bool IsKeptUnit(std::uint32_t unit) {
    return unit >= 0x20 || unit == 0x09 || unit == 0x0A || unit == 0x0D;
}
} // namespace

template <typename Unsigned>
Unsigned DataInputStream::ReadBigEndianThroughReadData() {
    unsigned char bytes[sizeof(Unsigned)];
    ReadData(bytes, sizeof bytes);
    return DecodeBigEndian<Unsigned>(bytes);
}

// The header's inline ReadBigEndian calls this template, but the body is here, so each width it is
// used with needs an instantiation or callers elsewhere would not link.
template std::uint8_t DataInputStream::ReadBigEndianThroughReadData<std::uint8_t>();
template std::uint16_t DataInputStream::ReadBigEndianThroughReadData<std::uint16_t>();
template std::uint32_t DataInputStream::ReadBigEndianThroughReadData<std::uint32_t>();
template std::uint64_t DataInputStream::ReadBigEndianThroughReadData<std::uint64_t>();

void DataInputStream::RequireRemaining(std::uint64_t count) const {
    if (count > RemainingBytes()) {
        throw DataFormatError();
    }
}

DataInputStream& DataInputStream::operator>>(std::string& text) {
    std::uint32_t count = 0;
    *this >> count;
    // Checked before the text is cleared, so a count past the end throws and leaves the caller's
    // string as it was.
    RequireRemaining(count);
    text.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char byte = ReadBigEndian<std::uint8_t>();
        if (IsKeptUnit(byte)) {
            text.push_back(static_cast<char>(byte));
        }
    }
    return *this;
}

std::u16string DataInputStream::ReadUTF16String() {
    std::uint32_t count = 0;
    *this >> count;
    // Widened before doubling: in 32 bits a count of 0x80000000 would wrap to 0 bytes and pass the
    // check.
    RequireRemaining(std::uint64_t(count) * 2);
    std::u16string units;
    const std::uint64_t bytes = std::uint64_t(count) * 2;
    if (mViewLimit - mViewNext >= static_cast<std::ptrdiff_t>(bytes)) {
        // The whole text in view: decoded in one loop, without a bounds
        // check per unit.
        units.resize(count);
        std::size_t kept = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto unit = static_cast<char16_t>((mViewNext[2 * i] << 8) | mViewNext[2 * i + 1]);
            // Each unit is stored, but kept moves on only past a kept one, so a dropped unit is
            // overwritten by the next. For 0x41, 0x01, 0x42, slot 1 takes 0x01 and then 0x42, and
            // the resize below cuts the text to 2 units.
            units[kept] = unit;
            kept += IsKeptUnit(unit) ? 1 : 0;
        }
        // Moves past dropped units too, since they take up bytes in the stream.
        mViewNext += bytes;
        units.resize(kept);
        return units;
    }
    units.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t unit = ReadBigEndian<std::uint16_t>();
        if (IsKeptUnit(unit)) {
            units.push_back(static_cast<char16_t>(unit));
        }
    }
    return units;
}

DataInputStream& DataInputStream::operator>>(std::wstring& text) {
    const std::u16string units = ReadUTF16String();
    text.clear();
    const char16_t* end = units.data() + units.size();
    // DecodeUTF16 advances position itself, by two units for a surrogate pair, so the loop has no
    // step of its own.
    for (const char16_t* position = units.data(); position != end;) {
        text.push_back(static_cast<wchar_t>(Vantrell::DecodeUTF16(position, end)));
    }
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
    value = byte != 0;
    return stream;
}
