#include "Engine/PrioritizerBase.h"

#include "Engine/PriorityList.h"
#include "Engine/WishRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

bool PrioritizerBase::Prioritize::operator()(const PriorityPair& a, const PriorityPair& b) const {
    const bool aNaN = std::isnan(a.mPriority);
    const bool bNaN = std::isnan(b.mPriority);
    if (aNaN || bNaN) {
        return !aNaN && bNaN;
    }
    if (a.mPriority != b.mPriority) {
        return a.mPriority > b.mPriority;
    }
    if (!a.mWindowStart.IsSet()) {
        return false;
    }
    if (!b.mWindowStart.IsSet()) {
        return true;
    }
    return a.mWindowStart < b.mWindowStart;
}

PrioritizerBase::PrioritizerBase(Context& context)
    : mContext(context) {}

void PrioritizerBase::WillReport(std::size_t tasks) {
    // Room for every task, touched only as far as results come: growing by
    // doubling would copy them and touch about twice the fresh memory.
    mResults.reserve(mResults.size() + tasks);
}

void PrioritizerBase::SetWishPriority(Wish wish, double priority, Time windowStart, Time) {
    mResults.push_back(Result{PriorityPair{priority, windowStart}, wish.GetWishID()});
}

namespace {

// The report position takes the low bits of a key's second word.
constexpr int kPositionBits = 31;

// A result's place in the list as two integers that compare as Prioritize
// orders the keys, with the report position in the low bits of the second,
// so that one plain sort gives the order a stable sort by Prioritize gives.
struct SortKey {
    std::uint64_t mPriority;
    std::uint64_t mWindowAndPosition;

    bool operator<(const SortKey& other) const {
        return mPriority != other.mPriority ? mPriority < other.mPriority
                                            : mWindowAndPosition < other.mWindowAndPosition;
    }
};

// Higher priorities first, every not-a-number last and alike. Doubles
// order as their bits do once negative ones have all bits flipped and the
// others only the sign; the result is flipped again for the descending
// order. Both zeros are one key.
std::uint64_t PriorityKey(double priority) {
    if (std::isnan(priority)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(priority == 0.0 ? 0.0 : priority);
    const std::uint64_t ascending = (bits & kSign) != 0 ? ~bits : bits | kSign;
    return ~ascending;
}

// Earlier windows first, no window last; among not-a-number priorities the
// window does not count.
std::uint64_t WindowKey(double priority, Time windowStart) {
    if (std::isnan(priority)) {
        return 0;
    }
    if (!windowStart.IsSet()) {
        return std::uint64_t{1} << 32;
    }
    return static_cast<std::uint32_t>(windowStart.GetValue()) ^ 0x80000000u;
}

// Yields (priority, task) pairs of the results in the order of the keys.
class SortedAdapter {
public:
    SortedAdapter(std::vector<SortKey>::const_iterator key, const PrioritizerBase::Results& results)
        : mKey(key)
        , mResults(&results) {}
    std::pair<double, WishID> operator*() const {
        constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kPositionBits) - 1;
        const PrioritizerBase::Result& result =
            (*mResults)[mKey->mWindowAndPosition & kPositionMask];
        return {result.mKey.mPriority, result.mWish};
    }
    SortedAdapter& operator++() {
        ++mKey;
        return *this;
    }
    friend bool operator==(const SortedAdapter& a, const SortedAdapter& b) {
        return a.mKey == b.mKey;
    }
    friend std::ptrdiff_t operator-(const SortedAdapter& a, const SortedAdapter& b) {
        return a.mKey - b.mKey;
    }

private:
    std::vector<SortKey>::const_iterator mKey;
    const PrioritizerBase::Results* mResults;
};

} // namespace

void PrioritizerBase::StoreResults(PriorityList& list, Time time) const {
    // One sort of the whole list in place of a tree node per task kept in
    // order as the results came; the keys are plain integers, so the sort
    // compares without testing for not-a-number or a missing window.
    if (mResults.size() >= (std::size_t{1} << kPositionBits)) {
        Results sorted = mResults;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Result& a, const Result& b) {
            return Prioritize()(a.mKey, b.mKey);
        });
        list.SetPriorities(IteratorAdapter(sorted.begin()), IteratorAdapter(sorted.end()), time);
        return;
    }
    std::vector<SortKey> keys;
    keys.reserve(mResults.size());
    for (std::size_t position = 0; position < mResults.size(); ++position) {
        const PriorityPair& key = mResults[position].mKey;
        keys.push_back(
            SortKey{PriorityKey(key.mPriority),
                    WindowKey(key.mPriority, key.mWindowStart) << kPositionBits | position});
    }
    std::sort(keys.begin(), keys.end());
    // The pairs go from the sorted keys straight into the list: a sorted
    // copy of the results would be one more large block of fresh memory.
    list.SetPriorities(SortedAdapter(keys.begin(), mResults), SortedAdapter(keys.end(), mResults),
                       time);
}
