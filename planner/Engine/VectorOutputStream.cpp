#include "Engine/VectorOutputStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {
// Spare room is added in steps of this size, so that the zeros it starts
// with are still in the cache when the values written over them arrive.
constexpr std::size_t kRoomStep = 64 * 1024;
// Markers are 32-bit: no byte is ever written at or past 4 GB.
constexpr std::uint64_t kLimit = 0xFFFFFFFFu;
} // namespace

VectorOutputStream::VectorOutputStream(const VectorOutputStream& other)
    : DataOutputStream()
    , mData(other.GetData())
    , mSize(other.mSize)
    , mMarker(other.mMarker) {}

VectorOutputStream::VectorOutputStream(VectorOutputStream&& other) noexcept
    : DataOutputStream() {
    *this = std::move(other);
}

VectorOutputStream& VectorOutputStream::operator=(const VectorOutputStream& other) {
    if (this != &other) {
        CloseRoom();
        mData = other.GetData();
        mSize = other.mSize;
        mMarker = other.mMarker;
        OpenRoom();
    }
    return *this;
}

VectorOutputStream& VectorOutputStream::operator=(VectorOutputStream&& other) noexcept {
    if (this != &other) {
        other.Settle();
        other.CloseRoom();
        CloseRoom();
        mData = std::move(other.mData);
        mSize = std::exchange(other.mSize, 0);
        mMarker = std::exchange(other.mMarker, 0);
        other.mData.clear();
        OpenRoom();
    }
    return *this;
}

void VectorOutputStream::SetMarker(std::uint32_t marker) {
    Settle();
    mMarker = marker;
    OpenRoom();
}

void VectorOutputStream::WriteData(const unsigned char* bytes, std::uint32_t count) {
    Settle();
    const std::uint64_t end = std::uint64_t(mMarker) + count;
    if (end > kLimit) {
        throw std::length_error("VectorOutputStream: data beyond 4 GB");
    }
    // What falls within the data overwrites it; the rest goes into the
    // spare room, which a marker moved past the end leaves as a gap of
    // zeros.
    if (end > mSize) {
        Extend(std::max<std::size_t>(end, mSize + kRoomStep));
    }
    if (count > 0) {
        std::memcpy(mData.data() + mMarker, bytes, count);
    }
    mMarker = static_cast<std::uint32_t>(end);
    mSize = std::max(mSize, mMarker);
    OpenRoom();
}

void VectorOutputStream::Reserve(std::size_t bytes) {
    Settle();
    CloseRoom();
    mData.resize(mSize);
    mData.reserve(bytes);
    OpenRoom();
}

void VectorOutputStream::clear() {
    CloseRoom();
    mData.clear();
    mSize = 0;
    mMarker = 0;
}

const std::vector<unsigned char>& VectorOutputStream::GetData() const {
    Settle();
    CloseRoom();
    mData.resize(mSize);
    return mData;
}

void VectorOutputStream::OpenRoom() {
    if (mMarker == mSize && mData.size() > mSize) {
        mRoomBase = mData.data();
        mRoom = mData.data() + mSize;
        mRoomEnd = mData.data() + mData.size();
    } else {
        CloseRoom();
    }
}

void VectorOutputStream::CloseRoom() const {
    mRoom = nullptr;
    mRoomEnd = nullptr;
}

void VectorOutputStream::Extend(std::size_t bytes) {
    CloseRoom();
    if (bytes <= mData.size()) {
        return;
    }
    // Room already reserved is used before the vector grows; growing
    // doubles its capacity, so appending stays linear.
    const std::size_t capacity = mData.capacity();
    std::size_t target = bytes;
    if (bytes <= capacity) {
        target = std::min(capacity, std::max(bytes, mData.size() + kRoomStep));
    }
    mData.resize(std::min<std::size_t>(target, kLimit), 0);
}
