// An output stream into a growable byte vector. Writing after moving the
// marker back overwrites in place, which is how slot lengths are patched.
#pragma once

#include "Engine/DataOutputStream.h"

#include <vector>

class VectorOutputStream : public DataOutputStream {
public:
    std::uint32_t GetMarker() override { return mMarker; }
    void SetMarker(std::uint32_t marker) override { mMarker = marker; }
    void WriteData(const unsigned char* bytes, std::uint32_t count) override;

    // Sets room aside for this many bytes in all.
    void Reserve(std::size_t bytes) { mData.reserve(bytes); }
    void clear();
    const std::vector<unsigned char>& GetData() const { return mData; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(mData.size()); }
    bool empty() const { return mData.empty(); }

private:
    std::vector<unsigned char> mData;
    std::uint32_t mMarker = 0;
};
