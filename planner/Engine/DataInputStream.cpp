#include "Engine/DataInputStream.h"

#include "Engine/StorableObject.h"
#include "Platform/String.h"

#include <bit>

namespace {
template <typename Unsigned>
Unsigned ReadBigEndian(DataInputStream& stream) {
    unsigned char bytes[sizeof(Unsigned)];
    stream.ReadData(bytes, sizeof bytes);
    Unsigned value = 0;
    for (unsigned char byte : bytes) {
        value = static_cast<Unsigned>((value << 8) | byte);
    }
    return value;
}

bool IsKeptUnit(std::uint32_t unit) {
    return unit >= 0x20 || unit == 0x09 || unit == 0x0A || unit == 0x0D;
}
} // namespace

void DataInputStream::RequireRemaining(std::uint64_t count) const {
    if (count > RemainingBytes()) {
        throw StorableObject::DataFormatError();
    }
}

DataInputStream& DataInputStream::operator>>(unsigned char& value) {
    ReadData(&value, 1);
    return *this;
}

DataInputStream& DataInputStream::operator>>(char& value) {
    value = static_cast<char>(ReadBigEndian<std::uint8_t>(*this));
    return *this;
}

DataInputStream& DataInputStream::operator>>(signed char& value) {
    value = static_cast<signed char>(ReadBigEndian<std::uint8_t>(*this));
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::int16_t& value) {
    value = static_cast<std::int16_t>(ReadBigEndian<std::uint16_t>(*this));
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::uint16_t& value) {
    value = ReadBigEndian<std::uint16_t>(*this);
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::int32_t& value) {
    value = static_cast<std::int32_t>(ReadBigEndian<std::uint32_t>(*this));
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::uint32_t& value) {
    value = ReadBigEndian<std::uint32_t>(*this);
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::uint64_t& value) {
    value = ReadBigEndian<std::uint64_t>(*this);
    return *this;
}

DataInputStream& DataInputStream::operator>>(unsigned long long& value) {
    value = ReadBigEndian<std::uint64_t>(*this);
    return *this;
}

DataInputStream& DataInputStream::operator>>(float& value) {
    value = std::bit_cast<float>(ReadBigEndian<std::uint32_t>(*this));
    return *this;
}

DataInputStream& DataInputStream::operator>>(double& value) {
    value = std::bit_cast<double>(ReadBigEndian<std::uint64_t>(*this));
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::string& text) {
    std::uint32_t count = 0;
    *this >> count;
    RequireRemaining(count);
    text.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned char byte = 0;
        ReadData(&byte, 1);
        if (IsKeptUnit(byte)) {
            text.push_back(static_cast<char>(byte));
        }
    }
    return *this;
}

std::u16string DataInputStream::ReadUTF16String() {
    std::uint32_t count = 0;
    *this >> count;
    RequireRemaining(std::uint64_t(count) * 2);
    std::u16string units;
    units.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t unit = ReadBigEndian<std::uint16_t>(*this);
        if (IsKeptUnit(unit)) {
            units.push_back(static_cast<char16_t>(unit));
        }
    }
    return units;
}

DataInputStream& DataInputStream::operator>>(std::wstring& text) {
    const std::u16string units = ReadUTF16String();
    text.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text.push_back(
                static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return *this;
}

DataInputStream& DataInputStream::operator>>(MacFramework::String& text) {
    const std::u16string units = ReadUTF16String();
    text = MacFramework::String(reinterpret_cast<const UniChar*>(units.data()),
                                static_cast<std::int32_t>(units.size()));
    return *this;
}

DataInputStream& operator>>(DataInputStream& stream, bool& value) {
    unsigned char byte = 0;
    stream >> byte;
    value = byte != 0;
    return stream;
}
