/*
 * Turns a task into two numbers for a drag and back into a live task at the drop. A source builds
 * a record from a Wish and calls AddToDrag; a target calls ReadFromDrag, then FindWish, which
 * resolves the data set through FindContext first. Reading checks only the size; whether the data
 * set and task still exist is tested at lookup.
 */
#include "Mac/Interface/WishList/WishDragRecord.h"

#include "Engine/Context.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"

namespace Vantrell::Merrow::Interface {

namespace {
// The default argument is evaluated at the call, so the exception carries the refusing line, not
// this one.
[[noreturn]] void Refuse(std::source_location where = std::source_location::current()) {
    ThrowErrorCodeException(ErrorCodeException::kOSStatus, WishDragRecord::kRefusedErr, where);
}

// The Drag Manager's failures as OSStatus codes, as the drag sources report
// theirs.
void ThrowIfDragError(OSErr status, std::source_location where = std::source_location::current()) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status, where);
    }
}

// Fills from the last byte back, taking the low byte each time: 0x0102 gives out[6] = 1, out[7] =
// 2 and zeros before them.
void PutBigEndian(std::uint8_t* out, std::uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

std::uint64_t GetBigEndian(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = value << 8 | in[i];
    }
    return value;
}
} // namespace

WishDragRecord::WishDragRecord(const Wish& wish)
    : mSerial(wish->GetContext().GetSerial())
    , mWish(wish.GetWishID()) {}

std::array<std::uint8_t, WishDragRecord::kSize> WishDragRecord::Encode() const {
    std::array<std::uint8_t, kSize> bytes{};
    PutBigEndian(bytes.data(), mSerial);
    PutBigEndian(bytes.data() + 8, mWish);
    return bytes;
}

WishDragRecord WishDragRecord::Decode(const void* data, std::size_t size) {
    if (data == nullptr || size != kSize) {
        Refuse();
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return WishDragRecord(GetBigEndian(bytes), GetBigEndian(bytes + 8));
}

Context& WishDragRecord::FindContext() const {
    Context* context = Context::FindBySerial(mSerial);
    if (context == nullptr) {
        Refuse();
    }
    return *context;
}

// An ID of 0, as in a default record, becomes a null Wish without a lookup and is refused below.
Wish WishDragRecord::FindWish() const {
    Context& context = FindContext();
    // FindWish gives a task whatever its existence: one deleted, archived or
    // under a deleted section since the drag began is gone as well.
    Wish wish = mWish == 0 ? Wish() : context.FindWish(mWish);
    if (!wish || !wish->Exists()) {
        Refuse();
    }
    return wish;
}

void WishDragRecord::AddToDrag(DragRef drag, DragItemRef item) const {
    const std::array<std::uint8_t, kSize> bytes = Encode();
    ThrowIfDragError(AddDragItemFlavor(drag, item, kFlavor, bytes.data(), Size(kSize), kFlags));
}

WishDragRecord WishDragRecord::ReadFromDrag(DragRef drag, DragItemRef item) {
    Size size = 0;
    const OSErr sizeStatus = GetFlavorDataSize(drag, item, kFlavor, &size);
    // A missing flavour is a refusal; other failures keep the Drag Manager's own code.
    if (sizeStatus == badDragFlavorErr) {
        Refuse();
    }
    ThrowIfDragError(sizeStatus);
    // Checked before fetching, because the buffer below holds exactly kSize bytes.
    if (size != Size(kSize)) {
        Refuse();
    }
    std::array<std::uint8_t, kSize> bytes{};
    Size read = size;
    // Here read goes in as the buffer's capacity and returns the actual byte count, which Decode
    // checks again.
    ThrowIfDragError(GetFlavorData(drag, item, kFlavor, bytes.data(), &read, 0));
    return Decode(bytes.data(), std::size_t(read));
}

} // namespace Vantrell::Merrow::Interface
