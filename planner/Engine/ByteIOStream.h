// Streams over a caller-owned, fixed memory buffer (the handheld's records
// are read and written this way). The streams never own the buffer.
#pragma once

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

#include <string>

class ByteInputStream : public DataInputStream {
public:
    ByteInputStream(const unsigned char* buffer, std::uint32_t length);

    std::uint32_t GetMarker() override { return mPosition; }
    // A marker past the end of the data throws the end-of-file error (-39)
    // and leaves the position as it was.
    void SetMarker(std::uint32_t marker) override;
    // Reading past the end throws the end-of-file error (-39) and copies
    // nothing.
    void ReadData(unsigned char* bytes, std::uint32_t count) override;
    std::uint32_t ReadUpTo(unsigned char* bytes, std::uint32_t count) override;
    bool EndOfFile() const override { return mPosition >= mLength; }
    std::uint32_t RemainingBytes() const override {
        return mPosition >= mLength ? 0 : mLength - mPosition;
    }

private:
    friend ByteInputStream& operator>>(ByteInputStream& stream, std::string& text);

    const unsigned char* mBuffer;
    std::uint32_t mPosition = 0;
    std::uint32_t mLength;
};

// Reads a NUL-terminated string and moves past its NUL.
ByteInputStream& operator>>(ByteInputStream& stream, std::string& text);

class ByteOutputStream : public DataOutputStream {
public:
    ByteOutputStream(unsigned char* buffer, std::uint32_t capacity);

    std::uint32_t GetMarker() override { return mPosition; }
    void SetMarker(std::uint32_t marker) override { mPosition = marker; }
    // A write that does not fit throws std::runtime_error and stores nothing.
    void WriteData(const unsigned char* bytes, std::uint32_t count) override;
    // The highest position any write reached: the number of bytes produced.
    std::uint32_t GetHighWaterMark() const { return mHighWaterMark; }

private:
    unsigned char* mBuffer;
    std::uint32_t mPosition = 0;
    std::uint32_t mCapacity;
    std::uint32_t mHighWaterMark = 0;
};

// Writes the string's bytes and one NUL.
ByteOutputStream& operator<<(ByteOutputStream& stream, const std::string& text);
