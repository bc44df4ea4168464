/*
 * Gives each live object a slot number and a generation, and packs the two into Apple event
 * tokens. PutToken goes through Add and ObjectOfToken through Find. mSlots never shrinks; Remove
 * empties a slot and raises its generation, which makes earlier handles stale before the slot is
 * reused.
 */
#include "Platform/ObjectHandleTable.h"

#include "Platform/ThrowIfError.h"

#include <cstring>

namespace AppleEventWrappers {

ObjectHandle ObjectHandleTable::Add(Object* object) {
    if (object == nullptr) {
        ThrowIfError(paramErr);
    }
    if (auto it = mSlotOf.find(object); it != mSlotOf.end()) {
        return {it->second, mSlots[it->second].generation};
    }
    std::uint32_t slot = 0;
    if (!mFreeSlots.empty()) {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
    } else {
        // Keeps the cast below from cutting off the index, as slots are 32 bits wide.
        if (mSlots.size() >= UINT32_MAX) {
            ThrowIfError(memFullErr);
        }
        slot = static_cast<std::uint32_t>(mSlots.size());
        mSlots.emplace_back();
    }
    mSlots[slot].object = object;
    mSlotOf.emplace(object, slot);
    return {slot, mSlots[slot].generation};
}

void ObjectHandleTable::Remove(const Object* object) {
    const auto it = mSlotOf.find(object);
    if (it == mSlotOf.end()) {
        return;
    }
    // If slot 3 at generation 1 is removed, its generation becomes 2. The next object placed there
    // gets {3, 2}, and a leftover {3, 1} finds nothing.
    Slot& slot = mSlots[it->second];
    slot.object = nullptr;
    // A slot whose generation would wrap round is retired, so that no old
    // token can ever name a later object.
    if (++slot.generation != 0) {
        mFreeSlots.push_back(it->second);
    }
    // Erased last, because it->second is still read above.
    mSlotOf.erase(it);
}

Object* ObjectHandleTable::Find(ObjectHandle handle) const {
    // Generation 0 is refused first, or a default handle could match a retired slot. The slot is
    // checked against the size because a token can carry any number.
    if (handle.generation == 0 || handle.slot >= mSlots.size()) {
        return nullptr;
    }
    const Slot& slot = mSlots[handle.slot];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

void ObjectHandleTable::PutToken(Object* object, AEDesc* token) {
    const ObjectHandle handle = Add(object);
    std::uint8_t bytes[8];
    std::memcpy(bytes, &handle.slot, 4);
    std::memcpy(bytes + 4, &handle.generation, 4);
    ThrowIfError(AECreateDesc(kObjectTokenType, bytes, sizeof bytes, token));
}

Object* ObjectHandleTable::ObjectOfToken(const AEDesc& token) const {
    // Stays {0, 0} when the descriptor has the wrong type or size or cannot be read, so Find
    // returns null and these cases share one error.
    ObjectHandle handle;
    std::uint8_t bytes[8];
    if (token.descriptorType == kObjectTokenType && AEGetDescDataSize(&token) == sizeof bytes &&
        AEGetDescData(&token, bytes, sizeof bytes) == noErr) {
        std::memcpy(&handle.slot, bytes, 4);
        std::memcpy(&handle.generation, bytes + 4, 4);
    }
    Object* object = Find(handle);
    if (object == nullptr) {
        ThrowIfError(errAENoSuchObject);
    }
    return object;
}

} // namespace AppleEventWrappers
