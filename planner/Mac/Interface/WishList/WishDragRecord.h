// The 'Wish' drag flavour: which task of which open data set a drag carries.
// Every drag source of tasks (the outline's bullets, the task proxy) puts one
// on the drag and every drop target reads it back here, so the layout exists
// once. A record names the data set by its process serial and the task by
// its ID, never by an address: a data set closed or a task removed while the
// drag was under way is found gone, not read through a stale pointer.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/Wish.h"

#include <Carbon/Drag.h>

#include <array>
#include <cstddef>
#include <cstdint>

class Context;

namespace Vantrell::Merrow::Interface {

// The 16 bytes, big-endian (the order of the document files), whatever the
// machine:
//   bytes 0-7   the data set's serial (Context::GetSerial)
//   bytes 8-15  the task's ID
// The flavour is sender-only and not saved: it means something only inside
// this process and is never written to a clipboard or a file.
class WishDragRecord {
public:
    static constexpr FlavorType kFlavor = 'Wish';
    static constexpr std::size_t kSize = 16;
    static constexpr FlavorFlags kFlags = flavorSenderOnly | flavorNotSaved;
    // What a drop target answers for a record it cannot use: a wrong size,
    // a data set that has been closed or a task that is no longer there.
    static constexpr OSErr kRefusedErr = dragNotAcceptedErr;

    WishDragRecord() = default;
    WishDragRecord(std::uint64_t serial, WishID wish)
        : mSerial(serial)
        , mWish(wish) {}
    // The record of the task (not null) in its own data set.
    explicit WishDragRecord(const Wish& wish);

    std::uint64_t GetSerial() const { return mSerial; }
    WishID GetWishID() const { return mWish; }

    std::array<std::uint8_t, kSize> Encode() const;
    // Throws ErrorCodeException (kRefusedErr) unless the data is kSize bytes.
    static WishDragRecord Decode(const void* data, std::size_t size);

    // The live data set the record names; throws kRefusedErr when it is gone.
    Context& FindContext() const;
    // The task the record names, still existing in its live data set; throws
    // kRefusedErr when the data set or the task is gone.
    Wish FindWish() const;

    // Adds the record as the item's 'Wish' flavour; a Drag Manager failure
    // throws with its code.
    void AddToDrag(DragRef drag, DragItemRef item) const;
    // The item's 'Wish' flavour; throws kRefusedErr when it is missing or of
    // the wrong size, and the Drag Manager's code when it fails otherwise.
    static WishDragRecord ReadFromDrag(DragRef drag, DragItemRef item);

    bool operator==(const WishDragRecord&) const = default;

private:
    std::uint64_t mSerial = 0;
    WishID mWish = 0;
};

} // namespace Vantrell::Merrow::Interface
