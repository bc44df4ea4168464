// Descriptors that the tests own and read back.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A descriptor disposed when the test is done with it.
class OwnedDesc {
public:
    OwnedDesc() = default;
    OwnedDesc(const OwnedDesc&) = delete;
    OwnedDesc& operator=(const OwnedDesc&) = delete;
    // Leaves the source null, so just one of the two objects disposes the data.
    OwnedDesc(OwnedDesc&& other) noexcept
        : mDesc(std::exchange(other.mDesc, {typeNull, nullptr})) {}
    // Swaps, so the old descriptor is disposed when the other object is destroyed, not at once.
    OwnedDesc& operator=(OwnedDesc&& other) noexcept {
        std::swap(mDesc, other.mDesc);
        return *this;
    }
    ~OwnedDesc() { AEDisposeDesc(&mDesc); }

    AEDesc* operator->() { return &mDesc; }
    // Also serves as the out parameter of calls, which overwrite the descriptor; pass one that is
    // still null.
    AEDesc* get() { return &mDesc; }
    const AEDesc* get() const { return &mDesc; }
    DescType type() const { return mDesc.descriptorType; }

    // Sizes the string first and then copies, so zero bytes inside the data are kept.
    std::string Bytes() const {
        std::string bytes(static_cast<std::size_t>(AEGetDescDataSize(&mDesc)), '\0');
        AEGetDescData(&mDesc, bytes.data(), static_cast<Size>(bytes.size()));
        return bytes;
    }
    template <typename T>
    T As() const {
        // T must be trivially copyable, and the descriptor must hold at least sizeof(T) bytes,
        // since the copy takes that many unchecked.
        T value{};
        std::memcpy(&value, Bytes().data(), sizeof value);
        return value;
    }

private:
    AEDesc mDesc{typeNull, nullptr};
};

// The creation status is dropped; tests notice a failure through the descriptor's contents.
inline OwnedDesc MakeDesc(DescType type, const void* data, std::size_t size) {
    OwnedDesc desc;
    AECreateDesc(type, data, static_cast<Size>(size), desc.get());
    return desc;
}
template <typename T>
OwnedDesc MakeValue(DescType type, T value) {
    return MakeDesc(type, &value, sizeof value);
}
inline OwnedDesc MakeText(DescType type, const std::string& bytes) {
    return MakeDesc(type, bytes.data(), bytes.size());
}
inline OwnedDesc MakeUnicode(const std::u16string& text) {
    return MakeDesc(typeUnicodeText, text.data(), text.size() * 2);
}
// The highest byte comes first, so 'list' reads "list" on any machine.
inline std::string Code(FourCharCode code) {
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
            static_cast<char>(code >> 8), static_cast<char>(code)};
}
