#include "Engine/DataOutputStream.h"

#include "Engine/DataInputStream.h"
#include "Platform/ConvertUTF.h"
#include "Platform/String.h"

#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

void ByteSwap(std::uint32_t& value) {
    value = __builtin_bswap32(value);
}

void ByteSwap(std::uint64_t& value) {
    value = __builtin_bswap64(value);
}

void DataOutputStream::write(DataInputStream& source, std::uint32_t count) {
    unsigned char buffer[1024];
    while (count > 0) {
        const std::uint32_t chunk = std::min<std::uint32_t>(count, sizeof buffer);
        source.ReadData(buffer, chunk);
        WriteData(buffer, chunk);
        count -= chunk;
    }
}

DataOutputStream& DataOutputStream::operator<<(char value) {
    return *this << static_cast<unsigned char>(value);
}

DataOutputStream& DataOutputStream::operator<<(signed char value) {
    return *this << static_cast<unsigned char>(value);
}

DataOutputStream& DataOutputStream::operator<<(bool value) {
    return *this << static_cast<unsigned char>(value ? 1 : 0);
}

DataOutputStream& DataOutputStream::operator<<(std::int16_t value) {
    return *this << static_cast<std::uint16_t>(value);
}

DataOutputStream& DataOutputStream::operator<<(std::int32_t value) {
    return *this << static_cast<std::uint32_t>(value);
}

DataOutputStream& DataOutputStream::operator<<(float value) {
    return *this << std::bit_cast<std::uint32_t>(value);
}

DataOutputStream& DataOutputStream::operator<<(double value) {
    return *this << std::bit_cast<std::uint64_t>(value);
}

DataOutputStream& DataOutputStream::operator<<(const char* text) {
    Put(reinterpret_cast<const unsigned char*>(text),
        static_cast<std::uint32_t>(std::strlen(text)));
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(const std::string& text) {
    *this << static_cast<std::uint32_t>(text.size());
    Put(reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<std::uint32_t>(text.size()));
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(const std::wstring& text) {
    std::vector<std::uint16_t> units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        Vantrell::AppendUTF16(units, static_cast<Vantrell::UTF32>(c));
    }
    *this << static_cast<std::uint32_t>(units.size());
    WriteUTF16Units(units.data(), units.size());
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(const wchar_t* text) {
    return *this << std::wstring(text);
}

DataOutputStream& DataOutputStream::operator<<(CFStringRef text) {
    const CFIndex length = CFStringGetLength(text);
    *this << static_cast<std::uint32_t>(length);
    // Copied out in pieces, so a long string needs no large buffer.
    UniChar units[256];
    for (CFIndex start = 0; start < length; start += 256) {
        const CFIndex count = std::min<CFIndex>(256, length - start);
        CFStringGetCharacters(text, CFRangeMake(start, count), units);
        WriteUTF16Units(units, static_cast<std::size_t>(count));
    }
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(const MacFramework::String& text) {
    return *this << static_cast<CFStringRef>(text);
}

void DataOutputStream::WriteUTF16Units(const std::uint16_t* units, std::size_t count) {
    // In pieces through a buffer on the stack: every task's name and notes
    // pass through here, so no allocation per string.
    unsigned char bytes[512];
    while (count > 0) {
        const std::size_t piece = std::min(count, sizeof bytes / 2);
        for (std::size_t i = 0; i < piece; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(units[i] >> 8);
            bytes[2 * i + 1] = static_cast<unsigned char>(units[i]);
        }
        Put(bytes, static_cast<std::uint32_t>(piece * 2));
        units += piece;
        count -= piece;
    }
}
