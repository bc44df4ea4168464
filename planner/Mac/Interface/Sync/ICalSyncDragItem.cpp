/*
 * Packs a calendar or a task into a drag and resolves it again on drop. Both records carry the
 * serial of the data set they came from, and the read methods compare it with the receiving
 * Context before they look anything up. The private helpers handle presence, size limits and short
 * reads, so a drag that cannot be read yields null or an empty Wish, while a failure to add a
 * flavour throws.
 */
#include "Mac/Interface/Sync/ICalSyncDragItem.h"

#include "Engine/Context.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Platform/ErrorCodeException.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"

#include <string>
#include <vector>

namespace Vantrell::Merrow::Interface {

namespace {

// The default argument is evaluated at the call, so the exception names the caller's location and
// not this helper's.
void ThrowIfDragError(OSErr status, std::source_location where = std::source_location::current()) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status, where);
    }
}

// The serial, 8 bytes big-endian, then the identifier in UTF-8.
std::string EncodeCalendar(std::uint64_t serial, const MacFramework::String& identifier) {
    std::string bytes(8, '\0');
    // Fills from the last byte back: serial 0x0102 puts 02 in byte 7, 01 in byte 6 and zeros
    // before them.
    for (int i = 7; i >= 0; --i) {
        bytes[std::size_t(i)] = static_cast<char>(serial & 0xFF);
        serial >>= 8;
    }
    return bytes + identifier.to_utf8();
}

bool HasFlavor(DragRef drag, FlavorType flavor) {
    UInt16 count = 0;
    if (CountDragItems(drag, &count) != noErr || count < 1) {
        return false;
    }
    DragItemRef item = 0;
    // The Drag Manager counts items from 1, so index 1 is the first item; the number it returns is
    // the sender's own reference, 0 for drags filled by this class.
    if (GetDragItemReferenceNumber(drag, 1, &item) != noErr) {
        return false;
    }
    FlavorFlags flags = 0;
    // Asking for the flags fails when the flavour is absent, so this tests presence without
    // fetching data.
    return GetFlavorFlags(drag, item, flavor, &flags) == noErr;
}

// Item 0's flavour data, or nothing when it is absent or cannot be read.
std::optional<std::string> ReadFlavor(DragRef drag, FlavorType flavor) {
    if (!HasFlavor(drag, flavor)) {
        return std::nullopt;
    }
    DragItemRef item = 0;
    GetDragItemReferenceNumber(drag, 1, &item);
    Size size = 0;
    // The size is checked before the buffer is allocated, so no more than 4096 bytes are ever
    // requested.
    if (GetFlavorDataSize(drag, item, flavor, &size) != noErr || size < 0 || size > 4096) {
        return std::nullopt;
    }
    std::string bytes(std::size_t(size), '\0');
    Size read = size;
    // read goes in as the capacity and comes back as the count delivered; a different count is
    // treated as unreadable.
    if (GetFlavorData(drag, item, flavor, bytes.data(), &read, 0) != noErr || read != size) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

void ICalSyncDragItem::AddCalendar(DragRef drag, const Context& context,
                                   const ICalCalendar& calendar) {
    const std::string bytes = EncodeCalendar(context.GetSerial(), calendar.GetIdentifier());
    ThrowIfDragError(
        AddDragItemFlavor(drag, 0, kCalendarFlavor, bytes.data(), Size(bytes.size()), kFlags));
}

void ICalSyncDragItem::AddProject(DragRef drag, const Wish& project) {
    const auto bytes = WishDragRecord(project).Encode();
    ThrowIfDragError(AddDragItemFlavor(drag, 0, kProjectFlavor, bytes.data(),
                                       Size(WishDragRecord::kSize), kFlags));
}

bool ICalSyncDragItem::HasCalendar(DragRef drag) {
    return HasFlavor(drag, kCalendarFlavor);
}

bool ICalSyncDragItem::HasProject(DragRef drag) {
    return HasFlavor(drag, kProjectFlavor);
}

ICalCalendar* ICalSyncDragItem::ReadCalendar(DragRef drag, Context& context,
                                             ICalCalendarDB& database) {
    const std::optional<std::string> bytes = ReadFlavor(drag, kCalendarFlavor);
    // Eight bytes would be a serial with no identifier behind it, so at least nine are needed.
    if (!bytes || bytes->size() <= 8) {
        return nullptr;
    }
    std::uint64_t serial = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // The cast to an unsigned byte matters: where char is signed, 0xFF would widen to all ones
        // and overwrite the bytes already gathered.
        serial = serial << 8 | static_cast<std::uint8_t>((*bytes)[i]);
    }
    if (serial != context.GetSerial()) {
        return nullptr;
    }
    const MacFramework::String identifier = MacFramework::String::UTF8(bytes->substr(8));
    return database.FindCalendar(identifier.Get());
}

Wish ICalSyncDragItem::ReadProject(DragRef drag, Context& context) {
    const std::optional<std::string> bytes = ReadFlavor(drag, kProjectFlavor);
    // The record has a fixed size, so any other length is refused before decoding.
    if (!bytes || bytes->size() != WishDragRecord::kSize) {
        return Wish();
    }
    const WishDragRecord record = WishDragRecord::Decode(bytes->data(), bytes->size());
    if (record.GetSerial() != context.GetSerial() || record.GetWishID() == 0) {
        return Wish();
    }
    Wish wish = context.FindWish(record.GetWishID());
    // A lookup can still return a task that no longer exists, so that is checked too.
    return wish && wish->Exists() ? wish : Wish();
}

} // namespace Vantrell::Merrow::Interface
