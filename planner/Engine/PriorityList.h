// The stored To Do list of a document: (priority, task) pairs in list order,
// highest priority first, with the time they were computed. Its iterators
// skip tasks that no longer exist. It is read and written as the slot
// 'TDpr', 16 bytes per pair.
#pragma once

#include "Engine/IDHashMap.h"
#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Context;

class PriorityList : public StorableObject {
public:
    using PriorityPair = std::pair<double, WishID>;

    // A position in the list's vector. Any position at or past the end of
    // the vector is the end, so an iterator that outlives a replacement of
    // the list's pairs never reads outside them.
    class PriorityIterator {
    public:
        PriorityIterator(const PriorityList* list, std::size_t position)
            : mList(list)
            , mPosition(position) {}

        // Not at the end, and the pair's task exists.
        bool IsValid() const;
        bool IsAtEnd() const { return mPosition >= mList->mPairs.size(); }
        bool IsAtBeginning() const { return mPosition == 0; }
        std::size_t GetPosition() const { return mPosition; }

        // Forward to the next valid pair, or to the end.
        PriorityIterator& operator++();
        // Back to the previous valid pair, or to the first pair, which may
        // itself be invalid.
        PriorityIterator& operator--();
        // The pair at the position; (0, 0) at the end.
        const PriorityPair& operator*() const;
        const PriorityPair* operator->() const { return &**this; }

        friend bool operator==(const PriorityIterator& a, const PriorityIterator& b) {
            if (a.mList != b.mList) {
                return false;
            }
            if (a.IsAtEnd() || b.IsAtEnd()) {
                return a.IsAtEnd() == b.IsAtEnd();
            }
            return a.mPosition == b.mPosition;
        }

    private:
        const PriorityList* mList;
        std::size_t mPosition;
    };

    explicit PriorityList(Context& context);
    PriorityList(const PriorityList&) = delete;
    PriorityList& operator=(const PriorityList&) = delete;
    ~PriorityList() override;

    Context& GetContext() const { return mContext; }
    Time GetTime() const { return mTime; }
    const std::vector<PriorityPair>& GetPairs() const { return mPairs; }

    // Replaces the pairs with those of the range, in order.
    template <typename Iterator>
    void SetPriorities(Iterator first, Iterator last, Time time) {
        mPairs.clear();
        mIndexed = false;
        if constexpr (requires { last - first; }) {
            mPairs.reserve(static_cast<std::size_t>(last - first));
        }
        for (; !(first == last); ++first) {
            mPairs.push_back(*first);
        }
        mTime = time;
    }
    void AddPriorityPair(double priority, WishID wish);

    // At the first valid pair, or at the end when there is none.
    PriorityIterator PrioritiesBegin() const;
    PriorityIterator PrioritiesEnd() const;
    // At the task's first pair when that pair is valid, else at the end:
    // where a walk from PrioritiesBegin meets the task first. In constant
    // time, so that a cursor that follows each of many changes (an import
    // undone) takes no walk along the list for each.
    PriorityIterator Find(WishID wish) const;

protected:
    // 'TDpr' replaces the pairs; the computation time stays.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    // 'TDpr' with the valid pairs, then the kept slots.
    void WriteSlots(DataOutputStream& stream) override;

private:
    Context& mContext;
    std::vector<PriorityPair> mPairs;
    // The position of each task's first pair, built at the first Find after
    // the pairs changed.
    mutable IDHashMap<std::size_t> mPositions;
    mutable bool mIndexed = false;
    Time mTime;
};
