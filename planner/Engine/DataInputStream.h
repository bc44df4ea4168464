// The reading half of the binary encoding every stored object uses. Counts
// read from the data are checked against the bytes that remain before
// anything is allocated or read, so corrupt data gives a data-format error.
#pragma once

#include <cstdint>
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

    DataInputStream& operator>>(unsigned char& value);
    DataInputStream& operator>>(char& value);
    DataInputStream& operator>>(signed char& value);
    DataInputStream& operator>>(std::int16_t& value);
    DataInputStream& operator>>(std::uint16_t& value);
    DataInputStream& operator>>(std::int32_t& value);
    DataInputStream& operator>>(std::uint32_t& value);
    DataInputStream& operator>>(std::uint64_t& value);
    DataInputStream& operator>>(unsigned long long& value);
    DataInputStream& operator>>(float& value);
    DataInputStream& operator>>(double& value);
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
    template <typename Unsigned>
    Unsigned ReadBigEndian();
};

DataInputStream& operator>>(DataInputStream& stream, bool& value);
