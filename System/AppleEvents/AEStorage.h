// What a descriptor's data handle points to, and the helpers that the
// manager's sources share. Private to System/AppleEvents.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <memory>
#include <vector>

struct AEItem;

// The data of a descriptor: bytes, or the items of a list, the fields of a
// record, or the parameters and attributes of an Apple event.
struct OpaqueAEDataStorageType {
    enum class Kind : std::uint8_t { kBytes, kList, kRecord, kEvent };

    Kind kind = Kind::kBytes;
    std::vector<std::uint8_t> bytes;
    std::vector<AEItem> items;
    std::vector<AEItem> attributes;
};

// One owned descriptor inside a list, record or event, with its keyword
// ('****' in a list).
struct AEItem {
    AEKeyword key = typeWildCard;
    DescType type = typeNull;
    std::unique_ptr<OpaqueAEDataStorageType> data;
};

namespace AEStorage {

using Kind = OpaqueAEDataStorageType::Kind;

[[nodiscard]] std::unique_ptr<OpaqueAEDataStorageType> Clone(const OpaqueAEDataStorageType* data);
// The item a descriptor is, copied; its keyword is key.
AEItem CopyToItem(const AEDesc& desc, AEKeyword key);
// A new descriptor that owns a copy of the item.
AEDesc CopyFromItem(const AEItem& item);
// A new descriptor that takes the item's data.
AEDesc MoveFromItem(AEItem& item);
// A descriptor of the kind, holding the storage.
AEDesc Adopt(DescType type, std::unique_ptr<OpaqueAEDataStorageType> data);

// The bytes of a bytes descriptor; null for anything else.
const std::vector<std::uint8_t>* Bytes(const AEDesc& desc);
// A new bytes descriptor.
AEDesc MakeBytes(DescType type, const void* data, std::size_t size);

bool IsList(const AEDesc& desc);
bool IsRecord(const AEDesc& desc); // a record or an event
bool IsEvent(const AEDesc& desc);

// The built-in coercions (no handler table); errAECoercionFail for none.
OSErr BuiltInCoercion(const AEDesc& from, DescType toType, AEDesc* result);

// Dispatches the event to this process's handlers. With wantsReply, *reply
// becomes the reply event (class 'aevt', ID 'ansr', the event's return and
// transaction IDs); without, the null descriptor.
void DispatchHere(const AppleEvent& event, bool wantsReply, AppleEvent* reply);

// The built-in transport: events to our other programs over their sockets.
OSErr SocketTransport(const AppleEvent* theAppleEvent, AppleEvent* reply, SInt32 sendMode,
                      SInt32 timeOutInTicks);

} // namespace AEStorage
