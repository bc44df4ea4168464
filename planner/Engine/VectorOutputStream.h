// An output stream into a growable byte vector. Writing after moving the
// marker back overwrites in place, which is how slot lengths are patched.
//
// While the marker stands at the end of the data, the stream lays open the
// vector's spare room (zero bytes past the data) for fixed-size values to be
// stored straight into; every function below first takes in what was stored
// there.
#pragma once

#include "Engine/DataOutputStream.h"

#include <vector>

class VectorOutputStream : public DataOutputStream {
public:
    VectorOutputStream() = default;
    // A copy or a move takes the data and the marker; the open room stays
    // with the memory it lies in.
    VectorOutputStream(const VectorOutputStream& other);
    VectorOutputStream(VectorOutputStream&& other) noexcept;
    VectorOutputStream& operator=(const VectorOutputStream& other);
    VectorOutputStream& operator=(VectorOutputStream&& other) noexcept;
    ~VectorOutputStream() override = default;

    std::uint32_t GetMarker() override {
        Settle();
        return mMarker;
    }
    void SetMarker(std::uint32_t marker) override;
    void WriteData(const unsigned char* bytes, std::uint32_t count) override;

    // Sets room aside for this many bytes in all.
    void Reserve(std::size_t bytes);
    void clear();
    // Exactly the bytes written.
    const std::vector<unsigned char>& GetData() const;
    std::uint32_t size() const {
        Settle();
        return mSize;
    }
    bool empty() const { return size() == 0; }

private:
    // Takes in the values stored in the open room: they moved the end of
    // the data, and the marker with it.
    void Settle() const {
        if (mRoom != nullptr) {
            mSize = static_cast<std::uint32_t>(mRoom - mData.data());
            mMarker = mSize;
        }
    }
    // Opens the spare room past the data when the marker stands at its end,
    // and closes it otherwise.
    void OpenRoom();
    void CloseRoom() const;
    // Makes the vector hold at least this many bytes, zeros past the data.
    void Extend(std::size_t bytes);

    // The data is the first mSize bytes; the rest is spare room, all zeros.
    mutable std::vector<unsigned char> mData;
    mutable std::uint32_t mSize = 0;
    mutable std::uint32_t mMarker = 0;
};
