// The table of live scriptable objects that object tokens ('Obje') name.
// A token holds a handle, a slot of this table and the slot's generation,
// never an address: a token that outlives its object, or one made up,
// names nothing, and asking for its object fails with -1728 (no such
// object). The object model keeps one table; main thread only.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace AppleEventWrappers {

class Object;

// The descriptor type of an object token: 8 bytes, the handle's slot and
// generation in this machine's byte order.
constexpr DescType kObjectTokenType = 'Obje';

struct ObjectHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0; // 0 in no live handle

    friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;
};

class ObjectHandleTable {
public:
    // The object's handle: a new one the first time, then the same one
    // until the object is removed.
    ObjectHandle Add(Object* object);
    // Forgets the object (its handle names nothing from now on); nothing
    // when it is not in the table.
    void Remove(const Object* object);
    // The object of the handle; null when the handle is unknown or stale.
    Object* Find(ObjectHandle handle) const;
    std::size_t size() const { return mSlotOf.size(); }

    // *token becomes a new object token of the object's handle (the
    // caller's to dispose).
    void PutToken(Object* object, AEDesc* token);
    // The object that a token names. Throws ErrorCodeException -1728 when
    // the descriptor is not an 8-byte object token or its handle is unknown
    // or stale.
    Object* ObjectOfToken(const AEDesc& token) const;

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };

    std::vector<Slot> mSlots;
    std::vector<std::uint32_t> mFreeSlots;
    std::unordered_map<const Object*, std::uint32_t> mSlotOf;
};

} // namespace AppleEventWrappers
