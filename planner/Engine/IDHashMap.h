// Values by a 64-bit record ID in one array (open addressing with linear
// probing): a lookup is a multiply and mostly one cache line, entering makes
// no allocation of its own once there is room, and the whole map goes with
// one free. Documents hold tens of thousands of records, whose node-based
// index cost more to build, walk and free than reading the records did.
// ID 0 names no record: it is never held, and finding it finds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Value>
class IDHashMap {
public:
    // The value held for the ID, or null.
    const Value* Find(std::uint64_t id) const {
        if (id == 0 || mSlots.empty()) {
            return nullptr;
        }
        for (std::size_t i = Home(id);; i = (i + 1) & Mask()) {
            if (mSlots[i].id == id) {
                return &mSlots[i].value;
            }
            if (mSlots[i].id == 0) {
                return nullptr;
            }
        }
    }
    // The value held for the ID, entered as a default value when there is
    // none: valid until the next entry. Never ID 0.
    Value& operator[](std::uint64_t id) {
        if ((mCount + 1) * 4 > mSlots.size() * 3) {
            Rehash(mSlots.empty() ? 16 : mSlots.size() * 2);
        }
        std::size_t i = Home(id);
        while (mSlots[i].id != 0 && mSlots[i].id != id) {
            i = (i + 1) & Mask();
        }
        if (mSlots[i].id == 0) {
            mSlots[i] = Slot{id, Value{}};
            ++mCount;
        }
        return mSlots[i].value;
    }
    // Calls visit(id, value) for every entry, in no particular order; visit
    // must not change the map.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const Slot& slot : mSlots) {
            if (slot.id != 0) {
                visit(slot.id, slot.value);
            }
        }
    }
    // Enters the value for the ID, or replaces the one held; ID 0 is left
    // out.
    void Set(std::uint64_t id, const Value& value) {
        if (id != 0) {
            (*this)[id] = value;
        }
    }
    // Drops the ID's value, if any. The entries after it in its run move
    // back, so that no lookup stops short at the hole.
    void Erase(std::uint64_t id) {
        if (id == 0 || mSlots.empty()) {
            return;
        }
        std::size_t hole = Home(id);
        while (mSlots[hole].id != id) {
            if (mSlots[hole].id == 0) {
                return;
            }
            hole = (hole + 1) & Mask();
        }
        for (std::size_t i = (hole + 1) & Mask(); mSlots[i].id != 0; i = (i + 1) & Mask()) {
            // An entry whose home lies cyclically after the hole, up to
            // itself, is still found where it is.
            const std::size_t home = Home(mSlots[i].id);
            const bool stays = hole < i ? (hole < home && home <= i) : (hole < home || home <= i);
            if (!stays) {
                mSlots[hole] = mSlots[i];
                hole = i;
            }
        }
        mSlots[hole] = Slot{};
        --mCount;
    }
    // Makes room for this many entries in all.
    void Reserve(std::size_t count) {
        std::size_t size = mSlots.empty() ? 16 : mSlots.size();
        while (count * 4 > size * 3) {
            size *= 2;
        }
        if (size > mSlots.size()) {
            Rehash(size);
        }
    }
    // Forgets every entry and gives back the array.
    void Clear() {
        mSlots = std::vector<Slot>();
        mCount = 0;
        mShift = 64;
    }
    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }

private:
    struct Slot {
        std::uint64_t id = 0;
        Value value{};
    };

    std::size_t Mask() const { return mSlots.size() - 1; }
    // Fibonacci hashing: the multiply spreads IDs that differ in any bits
    // over the top bits, which pick the slot.
    std::size_t Home(std::uint64_t id) const {
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    void Rehash(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(mSlots);
        mShift = 64;
        for (std::size_t bits = size; bits > 1; bits >>= 1) {
            --mShift;
        }
        for (const Slot& slot : old) {
            if (slot.id != 0) {
                std::size_t i = Home(slot.id);
                while (mSlots[i].id != 0) {
                    i = (i + 1) & Mask();
                }
                mSlots[i] = slot;
            }
        }
    }

    std::vector<Slot> mSlots; // empty, or a power of two in size
    std::size_t mCount = 0;
    unsigned mShift = 64;
};
