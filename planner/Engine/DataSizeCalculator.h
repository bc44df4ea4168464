// Counts the bytes written to it and stores nothing. Markers are left to a
// subclass that needs them.
#pragma once

#include "Engine/DataOutputStream.h"

class DataSizeCalculator : public DataOutputStream {
public:
    void WriteData(const unsigned char*, std::uint32_t count) override { mSize += count; }
    std::uint32_t GetSize() const { return mSize; }

private:
    std::uint32_t mSize = 0;
};
