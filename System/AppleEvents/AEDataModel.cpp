// Descriptors, lists, records and Apple events over owned storage trees.
#include <CoreServices/AEDataModel.h>

#include "AEStorage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace AEStorage {

// Implements the Apple event data model as trees of heap storage, where a descriptor pairs a type
// code with an owning raw handle to raw bytes, a list, a record or an event. Writers build a
// descriptor, deep-copy it into an item and store that item in a list, or under a key in a
// record's items or an event's attributes. Readers locate an item, coerce it through a borrowed
// view, then hand back a new descriptor or copy bytes into the caller's buffer. The storage kind,
// not the descriptor type, decides which operations are accepted. Event parameters share the
// record code, while attributes live in a separate vector. Descriptors have no destructor, so the
// owner must release each one with AEDisposeDesc.
std::unique_ptr<OpaqueAEDataStorageType> Clone(const OpaqueAEDataStorageType* data) {
    if (data == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<OpaqueAEDataStorageType>();
    copy->kind = data->kind;
    copy->bytes = data->bytes;
    copy->items.reserve(data->items.size());
    // Recursion copies nested lists and records to full depth, so the copy shares no storage with
    // its source. An item holding no data stays empty because a null input yields null.
    for (const AEItem& item : data->items) {
        copy->items.push_back({item.key, item.type, Clone(item.data.get())});
    }
    for (const AEItem& item : data->attributes) {
        copy->attributes.push_back({item.key, item.type, Clone(item.data.get())});
    }
    return copy;
}

// The item gets its own clone, so the caller still owns desc and must dispose of it as before.
AEItem CopyToItem(const AEDesc& desc, AEKeyword key) {
    return {key, desc.descriptorType, Clone(desc.dataHandle)};
}

// The returned descriptor owns a fresh clone through a raw handle, and the item is left unchanged.
AEDesc CopyFromItem(const AEItem& item) {
    return {item.type, Clone(item.data.get()).release()};
}

// Transfers ownership without cloning. The item keeps its key and type but its data becomes null,
// so it should be treated as consumed.
AEDesc MoveFromItem(AEItem& item) {
    return {item.type, item.data.release()};
}

// Turns unique ownership into the raw handle of a descriptor. From here on, nothing frees the tree
// until AEDisposeDesc is called or another owner takes the handle.
AEDesc Adopt(DescType type, std::unique_ptr<OpaqueAEDataStorageType> data) {
    return {type, data.release()};
}

// Returns a borrowed pointer, valid only while the descriptor's storage lives. Null covers two
// cases, an empty handle and a list, record or event, so a caller that must tell them apart has to
// look at dataHandle too, as CopyOut does.
const std::vector<std::uint8_t>* Bytes(const AEDesc& desc) {
    if (desc.dataHandle == nullptr || desc.dataHandle->kind != Kind::kBytes) {
        return nullptr;
    }
    return &desc.dataHandle->bytes;
}

// Only typeNull with no data is represented by a null handle. Any other type with size 0 still
// gets storage, holding an empty byte vector, so Bytes returns non-null for it.
AEDesc MakeBytes(DescType type, const void* data, std::size_t size) {
    if (type == typeNull && size == 0) {
        return {typeNull, nullptr};
    }
    auto storage = std::make_unique<OpaqueAEDataStorageType>();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With size 0 the data pointer may be null, so it is not touched.
    if (size > 0) {
        storage->bytes.assign(bytes, bytes + size);
    }
    return Adopt(type, std::move(storage));
}

bool IsList(const AEDesc& desc) {
    return desc.dataHandle != nullptr && desc.dataHandle->kind == Kind::kList;
}

// An event counts as a record, which is what lets the keyed functions serve event parameters as
// well. Lists are excluded, and IsList in turn excludes records and events.
bool IsRecord(const AEDesc& desc) {
    return desc.dataHandle != nullptr &&
           (desc.dataHandle->kind == Kind::kRecord || desc.dataHandle->kind == Kind::kEvent);
}

bool IsEvent(const AEDesc& desc) {
    return desc.dataHandle != nullptr && desc.dataHandle->kind == Kind::kEvent;
}

} // namespace AEStorage

using namespace AEStorage;

namespace {

// Copies what the caller asked for of a descriptor into the buffer.
OSErr CopyOut(const AEDesc& desc, DescType* typeCode, void* dataPtr, Size maximumSize,
              Size* actualSize) {
    // The type and size are written before the kind is checked, so they are filled in even when
    // errAEWrongDataType is returned.
    if (typeCode != nullptr) {
        *typeCode = desc.descriptorType;
    }
    const auto* bytes = Bytes(desc);
    const Size size = bytes != nullptr ? static_cast<Size>(bytes->size()) : 0;
    // This is the full size, not the number of bytes copied. With 10 bytes stored and a
    // maximumSize of 4, the caller receives 4 bytes, an actualSize of 10 and noErr, and detects
    // the truncation by comparing the two sizes.
    if (actualSize != nullptr) {
        *actualSize = size;
    }
    if (bytes == nullptr && desc.dataHandle != nullptr) {
        return errAEWrongDataType; // a list or record has no flat bytes here
    }
    // A size above zero implies that bytes is non-null, so the dereference below needs no check of
    // its own. An empty handle falls through and returns noErr with nothing copied.
    if (dataPtr != nullptr && maximumSize > 0 && size > 0) {
        std::memcpy(dataPtr, bytes->data(), static_cast<std::size_t>(std::min(size, maximumSize)));
    }
    return noErr;
}

// Coerces the item into result (a copy when no coercion is needed).
OSErr ItemAs(const AEItem& item, DescType desiredType, AEDesc* result) {
    // The view borrows the item's storage without owning it. It must never be disposed, or the
    // item would be left with a dangling pointer.
    const AEDesc view{item.type, item.data.get()};
    return AECoerceDesc(&view, desiredType, result);
}

// Coerces into a temporary, then copies out of it, so the type and size reported are those after
// coercion. If the coercion fails, CopyOut is not reached and the caller's outputs stay untouched.
OSErr ItemAsPtr(const AEItem& item, DescType desiredType, DescType* typeCode, void* dataPtr,
                Size maximumSize, Size* actualSize) {
    // Starting from the null descriptor makes the dispose below harmless when the coercion
    // produced nothing.
    AEDesc coerced{typeNull, nullptr};
    OSErr status = ItemAs(item, desiredType, &coerced);
    if (status == noErr) {
        status = CopyOut(coerced, typeCode, dataPtr, maximumSize, actualSize);
    }
    AEDisposeDesc(&coerced);
    return status;
}

// Gives the items vector of a record or event, or null for anything else, which callers turn into
// errAEWrongDataType. The record pointer itself must be non-null, since it is dereferenced at
// once.
std::vector<AEItem>* Keyed(AEDesc* record) {
    return IsRecord(*record) ? &record->dataHandle->items : nullptr;
}

const std::vector<AEItem>* Keyed(const AEDesc* record) {
    return IsRecord(*record) ? &record->dataHandle->items : nullptr;
}

// The result points into the vector, so it is valid only until the vector is next grown or erased
// from.
AEItem* FindKey(std::vector<AEItem>& items, AEKeyword key) {
    auto it =
        std::find_if(items.begin(), items.end(), [key](const AEItem& i) { return i.key == key; });
    return it == items.end() ? nullptr : &*it;
}

const AEItem* FindKey(const std::vector<AEItem>& items, AEKeyword key) {
    auto it =
        std::find_if(items.begin(), items.end(), [key](const AEItem& i) { return i.key == key; });
    return it == items.end() ? nullptr : &*it;
}

// Replaces an existing entry in place or appends a new one, which keeps keys unique within the
// vector. A replaced entry keeps its position, so the index numbers of other items do not change,
// and its old tree is freed by the move assignment.
void PutKeyed(std::vector<AEItem>& items, AEItem item) {
    if (AEItem* existing = FindKey(items, item.key)) {
        *existing = std::move(item);
    } else {
        items.push_back(std::move(item));
    }
}

OSErr CheckDesc(const AEDesc* desc) {
    return desc == nullptr ? static_cast<OSErr>(paramErr) : static_cast<OSErr>(noErr);
}

} // namespace

void AEInitializeDesc(AEDesc* desc) {
    if (desc != nullptr) {
        *desc = {typeNull, nullptr};
    }
}

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
    // A null dataPtr is accepted only with a size of 0. A negative size must be refused here
    // because it would become a huge value in the cast to std::size_t below.
    if (result == nullptr || dataSize < 0 || (dataPtr == nullptr && dataSize > 0)) {
        return paramErr;
    }
    if (typeCode == typeNull && dataSize == 0) {
        AEInitializeDesc(result);
        return noErr;
    }
    *result = MakeBytes(typeCode, dataPtr, static_cast<std::size_t>(dataSize));
    return noErr;
}

// Deleting the root frees the whole tree, since items own their data. The descriptor is then reset
// to null, so disposing of the same variable twice is harmless, but other plain copies of the
// struct would still hold the freed handle.
OSErr AEDisposeDesc(AEDesc* theAEDesc) {
    if (theAEDesc == nullptr) {
        return paramErr;
    }
    delete theAEDesc->dataHandle;
    AEInitializeDesc(theAEDesc);
    return noErr;
}

// Makes a deep copy that the caller must dispose of separately. The previous contents of result
// are overwritten without being released, so it should not own storage on entry.
OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result) {
    if (theAEDesc == nullptr || result == nullptr) {
        return paramErr;
    }
    *result = {theAEDesc->descriptorType, Clone(theAEDesc->dataHandle).release()};
    return noErr;
}

// Returns 0 for a null pointer, an empty descriptor, and a list, record or event alike, so 0 alone
// does not mean the descriptor is empty.
Size AEGetDescDataSize(const AEDesc* theAEDesc) {
    const auto* bytes = theAEDesc != nullptr ? Bytes(*theAEDesc) : nullptr;
    return bytes != nullptr ? static_cast<Size>(bytes->size()) : 0;
}

// No size is reported back, so a copy cut short by maximumSize still returns noErr. Callers get
// the full length from AEGetDescDataSize.
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize) {
    if (theAEDesc == nullptr) {
        return paramErr;
    }
    return CopyOut(*theAEDesc, nullptr, dataPtr, maximumSize, nullptr);
}

OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* theAEDesc) {
    if (theAEDesc == nullptr) {
        return paramErr;
    }
    // The replacement is built before the old storage is released. A rejected argument therefore
    // leaves the descriptor as it was, and dataPtr may even point into the bytes being replaced.
    AEDesc replacement{typeNull, nullptr};
    const OSErr status = AECreateDesc(typeCode, dataPtr, dataSize, &replacement);
    if (status == noErr) {
        // Ownership of the replacement passes to the caller's descriptor by plain struct copy, so
        // the local must not be disposed.
        AEDisposeDesc(theAEDesc);
        *theAEDesc = replacement;
    }
    return status;
}

OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType,
                  AEDesc* result) {
    // The temporary holds a copy of the caller's bytes and is disposed on both paths. On a
    // creation error it is still null, which disposal accepts.
    AEDesc from{typeNull, nullptr};
    OSErr status = AECreateDesc(typeCode, dataPtr, dataSize, &from);
    if (status == noErr) {
        status = AECoerceDesc(&from, toType, result);
    }
    AEDisposeDesc(&from);
    return status;
}

// ---- Lists and records ----

OSErr AECreateList(const void*, Size, Boolean isRecord, AEDescList* resultList) {
    if (resultList == nullptr) {
        return paramErr;
    }
    auto storage = std::make_unique<OpaqueAEDataStorageType>();
    // The kind and the descriptor type are chosen from the same flag and must agree, since the
    // checks elsewhere read the kind while callers see the type.
    storage->kind = isRecord ? Kind::kRecord : Kind::kList;
    *resultList = Adopt(isRecord ? typeAERecord : typeAEList, std::move(storage));
    return noErr;
}

OSErr AECountItems(const AEDescList* theAEDescList, SInt32* theCount) {
    if (theAEDescList == nullptr || theCount == nullptr) {
        return paramErr;
    }
    // For an event this counts the parameters only, because attributes are kept in their own
    // vector.
    if (!IsList(*theAEDescList) && !IsRecord(*theAEDescList)) {
        return errAEWrongDataType;
    }
    *theCount = static_cast<SInt32>(theAEDescList->dataHandle->items.size());
    return noErr;
}

Boolean AECheckIsRecord(const AEDesc* theDesc) {
    return theDesc != nullptr && IsRecord(*theDesc);
}

// Accepts plain lists only; records and events are refused because their entries need a key.
// Indexes are one-based, and both 0 and count + 1 append. With 3 items, 0 and 4 append, 2 replaces
// items[1], and 5 gives errAEIllegalIndex.
OSErr AEPutDesc(AEDescList* theAEDescList, SInt32 index, const AEDesc* theAEDesc) {
    if (theAEDescList == nullptr || theAEDesc == nullptr) {
        return paramErr;
    }
    if (!IsList(*theAEDescList)) {
        return errAEWrongDataType;
    }
    auto& items = theAEDescList->dataHandle->items;
    const auto count = static_cast<SInt32>(items.size());
    if (index < 0 || index > count + 1) {
        return errAEIllegalIndex;
    }
    // The clone is taken before the vector changes, so even a list added to itself is stored as a
    // snapshot of its earlier contents. List entries have no key of their own and carry
    // typeWildCard, which AEGetNthDesc then reports as their keyword.
    AEItem item = CopyToItem(*theAEDesc, typeWildCard);
    if (index == 0 || index == count + 1) {
        items.push_back(std::move(item));
    } else {
        items[static_cast<std::size_t>(index - 1)] = std::move(item);
    }
    return noErr;
}

// The bytes are copied into a temporary, cloned again by AEPutDesc, and the temporary is then
// disposed whether or not the put succeeded.
OSErr AEPutPtr(AEDescList* theAEDescList, SInt32 index, DescType typeCode, const void* dataPtr,
               Size dataSize) {
    AEDesc desc{typeNull, nullptr};
    OSErr status = AECreateDesc(typeCode, dataPtr, dataSize, &desc);
    if (status == noErr) {
        status = AEPutDesc(theAEDescList, index, &desc);
    }
    AEDisposeDesc(&desc);
    return status;
}

namespace {

// Shared lookup for the indexed functions, covering lists, records and events. Unlike AEPutDesc,
// it accepts only 1 to count, so 0 is an error and an empty list has no valid index. The pointer
// returned is borrowed from the vector and ends with its next change.
OSErr NthItem(const AEDescList* list, SInt32 index, const AEItem** item) {
    if (list == nullptr) {
        return paramErr;
    }
    if (!IsList(*list) && !IsRecord(*list)) {
        return errAEWrongDataType;
    }
    const auto& items = list->dataHandle->items;
    if (index < 1 || index > static_cast<SInt32>(items.size())) {
        return errAEIllegalIndex;
    }
    *item = &items[static_cast<std::size_t>(index - 1)];
    return noErr;
}

} // namespace

OSErr AEGetNthDesc(const AEDescList* theAEDescList, SInt32 index, DescType desiredType,
                   AEKeyword* theAEKeyword, AEDesc* result) {
    const AEItem* item = nullptr;
    if (OSErr status = NthItem(theAEDescList, index, &item); status != noErr) {
        return status;
    }
    // Checked after the lookup, so a bad index is reported in preference to a missing result
    // pointer.
    if (result == nullptr) {
        return paramErr;
    }
    const OSErr status = ItemAs(*item, desiredType, result);
    // The keyword is written only on success, so a failed coercion leaves the caller's value
    // alone.
    if (status == noErr && theAEKeyword != nullptr) {
        *theAEKeyword = item->key;
    }
    return status;
}

// Passing a null dataPtr or a maximumSize of 0 still runs the coercion and reports its type and
// full size, which lets a caller measure before allocating a buffer.
OSErr AEGetNthPtr(const AEDescList* theAEDescList, SInt32 index, DescType desiredType,
                  AEKeyword* theAEKeyword, DescType* typeCode, void* dataPtr, Size maximumSize,
                  Size* actualSize) {
    const AEItem* item = nullptr;
    if (OSErr status = NthItem(theAEDescList, index, &item); status != noErr) {
        return status;
    }
    const OSErr status = ItemAsPtr(*item, desiredType, typeCode, dataPtr, maximumSize, actualSize);
    if (status == noErr && theAEKeyword != nullptr) {
        *theAEKeyword = item->key;
    }
    return status;
}

// Reports the item as stored, with no coercion, so the size can differ from what AEGetNthPtr gives
// for another type. A nested list or record yields size 0 with noErr.
OSErr AESizeOfNthItem(const AEDescList* theAEDescList, SInt32 index, DescType* typeCode,
                      Size* dataSize) {
    const AEItem* item = nullptr;
    if (OSErr status = NthItem(theAEDescList, index, &item); status != noErr) {
        return status;
    }
    if (typeCode != nullptr) {
        *typeCode = item->type;
    }
    if (dataSize != nullptr) {
        const AEDesc view{item->type, item->data.get()};
        *dataSize = AEGetDescDataSize(&view);
    }
    return noErr;
}

OSErr AEDeleteItem(AEDescList* theAEDescList, SInt32 index) {
    // The lookup is made only for its checks: once it succeeds, the handle is non-null and the
    // index is in range for the erase.
    const AEItem* item = nullptr;
    if (OSErr status = NthItem(theAEDescList, index, &item); status != noErr) {
        return status;
    }
    auto& items = theAEDescList->dataHandle->items;
    // Later items move down by one. Deleting index 2 of 3 erases items[1], and the former item 3
    // becomes item 2, so a loop that deletes several items should run from the end.
    items.erase(items.begin() + (index - 1));
    return noErr;
}

OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
    if (theAERecord == nullptr || theAEDesc == nullptr) {
        return paramErr;
    }
    auto* items = Keyed(theAERecord);
    if (items == nullptr) {
        return errAEWrongDataType;
    }
    // The clone is complete before PutKeyed touches the vector, so a record may be stored inside
    // itself without creating a cycle.
    PutKeyed(*items, CopyToItem(*theAEDesc, theAEKeyword));
    return noErr;
}

OSErr AEPutKeyPtr(AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode,
                  const void* dataPtr, Size dataSize) {
    AEDesc desc{typeNull, nullptr};
    OSErr status = AECreateDesc(typeCode, dataPtr, dataSize, &desc);
    if (status == noErr) {
        status = AEPutKeyDesc(theAERecord, theAEKeyword, &desc);
    }
    AEDisposeDesc(&desc);
    return status;
}

namespace {

// Shared lookup for the keyed functions. A wrong kind and a missing key give different errors, and
// *item is non-null exactly when noErr is returned.
OSErr KeyItem(const AERecord* record, AEKeyword key, const AEItem** item) {
    if (record == nullptr) {
        return paramErr;
    }
    const auto* items = Keyed(record);
    if (items == nullptr) {
        return errAEWrongDataType;
    }
    *item = FindKey(*items, key);
    return *item == nullptr ? static_cast<OSErr>(errAEDescNotFound) : static_cast<OSErr>(noErr);
}

} // namespace

OSErr AEGetKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
                   AEDesc* result) {
    const AEItem* item = nullptr;
    if (OSErr status = KeyItem(theAERecord, theAEKeyword, &item); status != noErr) {
        return status;
    }
    // A missing key takes precedence over a null result pointer, because the lookup has already
    // run.
    return result == nullptr ? static_cast<OSErr>(paramErr) : ItemAs(*item, desiredType, result);
}

OSErr AEGetKeyPtr(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    const AEItem* item = nullptr;
    if (OSErr status = KeyItem(theAERecord, theAEKeyword, &item); status != noErr) {
        return status;
    }
    return ItemAsPtr(*item, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AESizeOfKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType* typeCode,
                      Size* dataSize) {
    const AEItem* item = nullptr;
    if (OSErr status = KeyItem(theAERecord, theAEKeyword, &item); status != noErr) {
        return status;
    }
    if (typeCode != nullptr) {
        *typeCode = item->type;
    }
    if (dataSize != nullptr) {
        const AEDesc view{item->type, item->data.get()};
        *dataSize = AEGetDescDataSize(&view);
    }
    return noErr;
}

OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword) {
    const AEItem* item = nullptr;
    if (OSErr status = KeyItem(theAERecord, theAEKeyword, &item); status != noErr) {
        return status;
    }
    auto& items = theAERecord->dataHandle->items;
    // The borrowed pointer is turned back into an offset, since erase needs an iterator. This
    // works only because nothing has changed the vector since the lookup.
    items.erase(items.begin() + (item - items.data()));
    return noErr;
}

// ---- Apple events ----

namespace {

// Shared by all threads that create events; atomic increments give concurrent callers different
// counter values.
std::atomic<SInt16> sNextReturnID{1};

AEReturnID NextReturnID() {
    // Atomic signed integers wrap instead of overflowing, so after 32767 the counter continues at
    // -32768. IDs therefore repeat eventually and are not unique for the life of the process.
    SInt16 id = sNextReturnID.fetch_add(1);
    // Two values are skipped: the one that requests automatic generation, which must not come out
    // as a real ID, and 0. A loop is needed because the next counter value may also be excluded.
    while (id == kAutoGenerateReturnID || id == 0) {
        id = sNextReturnID.fetch_add(1);
    }
    return id;
}

// Requires a descriptor whose handle is a live event, as it does no checks.
void PutAttribute(AppleEvent& event, AEKeyword key, DescType type, const void* data,
                  std::size_t size) {
    AEDesc desc = MakeBytes(type, data, size);
    // The item takes over the handle just made, so desc must not be disposed afterwards.
    PutKeyed(event.dataHandle->attributes,
             {key, type, std::unique_ptr<OpaqueAEDataStorageType>(desc.dataHandle)});
}

} // namespace

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result) {
    if (result == nullptr) {
        return paramErr;
    }
    auto storage = std::make_unique<OpaqueAEDataStorageType>();
    storage->kind = Kind::kEvent;
    AppleEvent event = Adopt(typeAppleEvent, std::move(storage));
    // The sentinel is replaced before the attributes are written, so the event stores the concrete
    // ID. Any other value from the caller is stored as given.
    if (returnID == kAutoGenerateReturnID) {
        returnID = NextReturnID();
    }
    PutAttribute(event, keyEventClassAttr, typeType, &theAEEventClass, sizeof theAEEventClass);
    PutAttribute(event, keyEventIDAttr, typeType, &theAEEventID, sizeof theAEEventID);
    PutAttribute(event, keyReturnIDAttr, typeSInt16, &returnID, sizeof returnID);
    PutAttribute(event, keyTransactionIDAttr, typeSInt32, &transactionID, sizeof transactionID);
    // A missing or typeNull target leaves the address attribute out altogether, so reading it
    // later gives errAEDescNotFound. Otherwise the address is cloned and the caller keeps its own
    // descriptor.
    if (target != nullptr && target->descriptorType != typeNull) {
        PutKeyed(event.dataHandle->attributes, CopyToItem(*target, keyAddressAttr));
    }
    *result = event;
    return noErr;
}

// Parameters are simply the event's keyed items, so this and the other parameter functions forward
// to the record versions. As a result they also accept a plain record, and report
// errAEWrongDataType, not errAENotAppleEvent, for other kinds.
OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                    const void* dataPtr, Size dataSize) {
    return AEPutKeyPtr(theAppleEvent, theAEKeyword, typeCode, dataPtr, dataSize);
}

OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
    return AEPutKeyDesc(theAppleEvent, theAEKeyword, theAEDesc);
}

OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
    return AEGetKeyPtr(theAppleEvent, theAEKeyword, desiredType, typeCode, dataPtr, maximumSize,
                       actualSize);
}

OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                     AEDesc* result) {
    return AEGetKeyDesc(theAppleEvent, theAEKeyword, desiredType, result);
}

OSErr AESizeOfParam(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                    Size* dataSize) {
    return AESizeOfKeyDesc(theAppleEvent, theAEKeyword, typeCode, dataSize);
}

OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword) {
    return AEDeleteKeyDesc(theAppleEvent, theAEKeyword);
}

namespace {

// The counterpart of KeyItem for attributes. It searches only the attributes vector, so a
// parameter with the same key is not found here, and a plain record is refused with
// errAENotAppleEvent.
OSErr Attribute(const AppleEvent* event, AEKeyword key, const AEItem** item) {
    if (CheckDesc(event) != noErr) {
        return paramErr;
    }
    if (!IsEvent(*event)) {
        return errAENotAppleEvent;
    }
    *item = FindKey(event->dataHandle->attributes, key);
    return *item == nullptr ? static_cast<OSErr>(errAEDescNotFound) : static_cast<OSErr>(noErr);
}

} // namespace

OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                         const AEDesc* theAEDesc) {
    if (theAppleEvent == nullptr || theAEDesc == nullptr) {
        return paramErr;
    }
    if (!IsEvent(*theAppleEvent)) {
        return errAENotAppleEvent;
    }
    // Replaces an attribute already stored under this key, including those set by
    // AECreateAppleEvent, and never touches a parameter with the same key.
    PutKeyed(theAppleEvent->dataHandle->attributes, CopyToItem(*theAEDesc, theAEKeyword));
    return noErr;
}

// The temporary is always released here, because AEPutAttributeDesc stores a clone and does not
// take ownership.
OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                        const void* dataPtr, Size dataSize) {
    AEDesc desc{typeNull, nullptr};
    OSErr status = AECreateDesc(typeCode, dataPtr, dataSize, &desc);
    if (status == noErr) {
        status = AEPutAttributeDesc(theAppleEvent, theAEKeyword, &desc);
    }
    AEDisposeDesc(&desc);
    return status;
}

// Truncation and size reporting follow CopyOut, after coercion to desiredType. For example, the
// return ID is stored as typeSInt16 and occupies 2 bytes when read as that type.
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                        DescType desiredType, DescType* typeCode, void* dataPtr, Size maximumSize,
                        Size* actualSize) {
    const AEItem* item = nullptr;
    if (OSErr status = Attribute(theAppleEvent, theAEKeyword, &item); status != noErr) {
        return status;
    }
    return ItemAsPtr(*item, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetAttributeDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                         DescType desiredType, AEDesc* result) {
    const AEItem* item = nullptr;
    if (OSErr status = Attribute(theAppleEvent, theAEKeyword, &item); status != noErr) {
        return status;
    }
    // On success the caller owns the new descriptor, and the event keeps its attribute unchanged.
    return result == nullptr ? static_cast<OSErr>(paramErr) : ItemAs(*item, desiredType, result);
}

OSErr AESizeOfAttribute(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                        Size* dataSize) {
    const AEItem* item = nullptr;
    if (OSErr status = Attribute(theAppleEvent, theAEKeyword, &item); status != noErr) {
        return status;
    }
    if (typeCode != nullptr) {
        *typeCode = item->type;
    }
    if (dataSize != nullptr) {
        // Another borrowed view over the item's storage, used only to measure it and never
        // disposed. The size is that of the stored form, before any coercion.
        const AEDesc view{item->type, item->data.get()};
        *dataSize = AEGetDescDataSize(&view);
    }
    return noErr;
}
