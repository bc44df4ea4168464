/*
 * Keeps tasks with their priorities in the order they were added and lets iterators walk them,
 * passing over tasks whose records no longer exist. Existence is looked up in the data set at each
 * step, so the stored pairs can stay as they are when a task goes away. Lookup by ID uses an index
 * built on first need, and the pairs are loaded from and saved to a tagged slot.
 */
#include "Engine/PriorityList.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/WishRecord.h"

namespace {

constexpr std::uint32_t kPrioritiesTag = 'TDpr';
constexpr std::uint32_t kEntrySize = 16;

} // namespace

bool PriorityList::PriorityIterator::IsValid() const {
    if (IsAtEnd()) {
        return false;
    }
    Wish wish = mList->mContext.FindWish(mList->mPairs[mPosition].second);
    return wish && wish->GetGoverningExistence() == kRecordExists;
}

PriorityList::PriorityIterator& PriorityList::PriorityIterator::operator++() {
    if (IsAtEnd()) {
        return *this;
    }
    ++mPosition;
    while (!IsAtEnd() && !IsValid()) {
        ++mPosition;
    }
    return *this;
}

PriorityList::PriorityIterator& PriorityList::PriorityIterator::operator--() {
    // The position may lie beyond the end if the list has become shorter since the iterator was
    // made.
    if (mPosition > mList->mPairs.size()) {
        mPosition = mList->mPairs.size();
    }
    if (mPosition == 0) {
        return *this;
    }
    --mPosition;
    while (mPosition > 0 && !IsValid()) {
        --mPosition;
    }
    return *this;
}

const PriorityList::PriorityPair& PriorityList::PriorityIterator::operator*() const {
    // Static, because the operator returns a reference that must outlive the call.
    static const PriorityPair kNone(0.0, 0);
    return IsAtEnd() ? kNone : mList->mPairs[mPosition];
}

PriorityList::PriorityList(Context& context)
    : mContext(context) {}

PriorityList::~PriorityList() = default;

void PriorityList::AddPriorityPair(double priority, WishID wish) {
    mPairs.emplace_back(priority, wish);
    mIndexed = false;
}

PriorityList::PriorityIterator PriorityList::PrioritiesBegin() const {
    PriorityIterator it(this, 0);
    if (!it.IsAtEnd() && !it.IsValid()) {
        ++it;
    }
    return it;
}

PriorityList::PriorityIterator PriorityList::PrioritiesEnd() const {
    return PriorityIterator(this, mPairs.size());
}

PriorityList::PriorityIterator PriorityList::Find(WishID wish) const {
    // Whatever changes mPairs must clear mIndexed, or the positions found here would be stale.
    if (!mIndexed) {
        mPositions.Clear();
        mPositions.Reserve(mPairs.size());
        // Backwards, so that each task keeps its first position.
        for (std::size_t i = mPairs.size(); i-- > 0;) {
            mPositions.Set(mPairs[i].second, i);
        }
        mIndexed = true;
    }
    const std::size_t* position = mPositions.Find(wish);
    if (position == nullptr) {
        return PrioritiesEnd();
    }
    const PriorityIterator found(this, *position);
    // The index also covers tasks that no longer exist, so existence is checked at each lookup.
    return found.IsValid() ? found : PrioritiesEnd();
}

void PriorityList::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kPrioritiesTag) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    mPairs.clear();
    // Needed even though AddPriorityPair clears it too: a length below 16 adds no pair.
    mIndexed = false;
    for (std::uint32_t i = 0; i < length / kEntrySize; ++i) {
        double priority = 0.0;
        WishID wish = 0;
        stream >> priority >> wish;
        AddPriorityPair(priority, wish);
    }
}

void PriorityList::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kPrioritiesTag);
        // Going through the iterator leaves tasks that no longer exist out of the saved slot.
        for (PriorityIterator it = PrioritiesBegin(), end = PrioritiesEnd(); !(it == end); ++it) {
            stream << it->first << it->second;
        }
    }
    StorableObject::WriteSlots(stream);
}
