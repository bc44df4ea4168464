// Flattening descriptors into bytes and reading them back, for the
// transport between our programs. Everything read is checked: lengths and
// counts against the bytes that remain, kinds against types, nesting and
// size against the caps.
#include "AEFlatten.h"

#include "AEStorage.h"

#include <memory>
#include <unordered_set>

namespace AEFlatten {
namespace {

using AEStorage::Kind;

// The kinds of node, one byte after the node's type.
enum class NodeKind : std::uint8_t { kNull = 0, kBytes = 1, kList = 2, kRecord = 3, kEvent = 4 };

// Types that always name a list, a record or an event, never bytes.
bool IsContainerType(DescType type) {
    return type == typeAEList || type == typeAERecord || type == typeAppleEvent;
}

// Writes a tree depth first, straight into the caller's vector. A failure part way leaves the
// bytes already appended, which Flatten cuts off again. Reader must consume the same fields in the
// same order, so a change to one needs the matching change in the other.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out)
        : mOut(out)
        , mStart(out.size()) {}

    OSErr Node(DescType type, const OpaqueAEDataStorageType* data, int depth) {
        // Tested at every node rather than at the root alone, so a token buried in a list or
        // record makes the whole descriptor fail.
        if (type == kProcessLocalTokenType) {
            return errAEWrongDataType;
        }
        Word(type);
        if (data == nullptr) {
            Byte(NodeKind::kNull);
            return Check();
        }
        switch (data->kind) {
        case Kind::kBytes:
            if (IsContainerType(type)) {
                return errAEWrongDataType;
            }
            Byte(NodeKind::kBytes);
            // Tested before the copy, so oversized data is never appended and the length fits its
            // 32-bit field. A node of 4 data bytes takes 4 (type) + 1 (kind) + 4 (length) + 4 = 13
            // bytes.
            if (data->bytes.size() > kMaxSize) {
                return memFullErr;
            }
            Word(static_cast<std::uint32_t>(data->bytes.size()));
            mOut.insert(mOut.end(), data->bytes.begin(), data->bytes.end());
            return Check();
        case Kind::kList:
            Byte(NodeKind::kList);
            return Items(data->items, false, depth);
        case Kind::kRecord:
            Byte(NodeKind::kRecord);
            return Items(data->items, true, depth);
        // An event is two counted, keyed runs back to back, attributes first, with nothing to mark
        // the border but the first run's count.
        case Kind::kEvent:
            Byte(NodeKind::kEvent);
            if (OSErr status = Items(data->attributes, true, depth); status != noErr) {
                return status;
            }
            return Items(data->items, true, depth);
        }
        // Every case above returns, so only a kind that none of them names gets here.
        return errAECorruptData;
    }

private:
    OSErr Items(const std::vector<AEItem>& items, bool keyed, int depth) {
        // The root has depth 0, so containers may stand at depths 0 to 31: 32 nested lists pass
        // and a 33rd fails, even if empty. Plain data inside the 32nd list is at depth 32 and
        // still passes, as only containers are tested.
        if (depth >= kMaxDepth) {
            return memFullErr;
        }
        Word(static_cast<std::uint32_t>(items.size()));
        for (const AEItem& item : items) {
            if (keyed) {
                Word(item.key);
            }
            if (OSErr status = Node(item.type, item.data.get(), depth + 1); status != noErr) {
                return status;
            }
        }
        return Check();
    }

    OSErr Check() const {
        // Counts from mStart, so bytes the caller already had in the vector do not use up the cap.
        // It runs as each node ends, which stops a tree of many small items soon after it passes
        // the limit.
        return mOut.size() - mStart > kMaxSize ? static_cast<OSErr>(memFullErr)
                                               : static_cast<OSErr>(noErr);
    }
    void Byte(NodeKind kind) { mOut.push_back(static_cast<std::uint8_t>(kind)); }
    void Word(std::uint32_t value) {
        // Most significant byte first, whatever the machine's own order: 0x00000102 becomes 00 00
        // 01 02.
        const std::uint8_t bytes[] = {
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        mOut.insert(mOut.end(), std::begin(bytes), std::end(bytes));
    }

    std::vector<std::uint8_t>& mOut;
    std::size_t mStart;
};

// Reads a tree back from bytes that may hold anything. Throughout, mPosition stays at or below
// mSize, so mSize - mPosition is the count of bytes left and cannot wrap; each read tests against
// it before moving on.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : mData(data)
        , mSize(size) {}

    bool AtEnd() const { return mPosition == mSize; }

    // One node: its type and its storage (null for the null descriptor).
    bool Node(DescType& type, std::unique_ptr<OpaqueAEDataStorageType>& data, int depth) {
        std::uint8_t kind = 0;
        if (!Word(type) || !Byte(kind) || type == kProcessLocalTokenType) {
            return false;
        }
        // The kind byte must agree with the type. A list or an event needs its exact type, while a
        // record may have any type except those two, since records can carry types of their own.
        const bool listType = type == typeAEList;
        const bool eventType = type == typeAppleEvent;
        switch (static_cast<NodeKind>(kind)) {
        case NodeKind::kNull:
            return type == typeNull;
        case NodeKind::kBytes: {
            std::uint32_t length = 0;
            // Comparing with the bytes left, instead of adding length to the position, cannot
            // overflow, and it comes before the allocation: a huge length in a short message fails
            // without reserving memory.
            if (IsContainerType(type) || !Word(length) || length > mSize - mPosition) {
                return false;
            }
            if (type == typeNull && length == 0) {
                return true; // the null descriptor has no storage
            }
            data = std::make_unique<OpaqueAEDataStorageType>();
            data->bytes.assign(mData + mPosition, mData + mPosition + length);
            mPosition += length;
            return true;
        }
        case NodeKind::kList:
            if (!listType) {
                return false;
            }
            data = std::make_unique<OpaqueAEDataStorageType>();
            data->kind = Kind::kList;
            return Items(data->items, false, depth);
        case NodeKind::kRecord:
            if (listType || eventType) {
                return false;
            }
            data = std::make_unique<OpaqueAEDataStorageType>();
            data->kind = Kind::kRecord;
            return Items(data->items, true, depth);
        case NodeKind::kEvent:
            if (!eventType) {
                return false;
            }
            data = std::make_unique<OpaqueAEDataStorageType>();
            data->kind = Kind::kEvent;
            return Items(data->attributes, true, depth) && Items(data->items, true, depth);
        }
        // Reached when the kind byte is none of the known values, such as 7.
        return false;
    }

private:
    // Counted items; every item takes at least five bytes, so a count is
    // only ever trusted as far as the bytes that remain.
    bool Items(std::vector<AEItem>& items, bool keyed, int depth) {
        std::uint32_t count = 0;
        if (depth >= kMaxDepth || !Word(count)) {
            return false;
        }
        std::unordered_set<AEKeyword> keys;
        // Nothing is reserved from the count. With a count of 1000 and ten bytes left, at most two
        // items can be read before the third fails.
        for (std::uint32_t i = 0; i < count; ++i) {
            AEItem item;
            // A key may appear once in its run. The set belongs to this call, so a nested record,
            // or an event's parameters after its attributes, may use the same key again.
            if (keyed && (!Word(item.key) || !keys.insert(item.key).second)) {
                return false;
            }
            if (!Node(item.type, item.data, depth + 1)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        return true;
    }

    bool Byte(std::uint8_t& value) {
        if (mPosition == mSize) {
            return false;
        }
        value = mData[mPosition++];
        return true;
    }
    bool Word(std::uint32_t& value) {
        if (mSize - mPosition < 4) {
            return false;
        }
        const std::uint8_t* p = mData + mPosition;
        value = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        mPosition += 4;
        return true;
    }

    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

} // namespace

OSErr Flatten(const AEDesc& desc, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    const OSErr status = Writer(out).Node(desc.descriptorType, desc.dataHandle, 0);
    if (status != noErr) {
        out.resize(start);
    }
    return status;
}

OSErr Unflatten(const std::uint8_t* data, std::size_t size, AEDesc* result) {
    if (result == nullptr) {
        return paramErr;
    }
    // Done before the other checks, so each later failure leaves the null descriptor.
    AEInitializeDesc(result);
    if (size > kMaxSize || (data == nullptr && size > 0)) {
        return errAECorruptData;
    }
    Reader reader(data, size);
    DescType type = typeNull;
    std::unique_ptr<OpaqueAEDataStorageType> storage;
    // Bytes left over after the node are refused too. On failure, storage frees whatever part of
    // the tree was built.
    if (!reader.Node(type, storage, 0) || !reader.AtEnd()) {
        return errAECorruptData;
    }
    *result = AEStorage::Adopt(type, std::move(storage));
    return noErr;
}

} // namespace AEFlatten
