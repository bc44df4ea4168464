#include "Engine/PrioritizerBase.h"

#include "Engine/PriorityList.h"
#include "Engine/WishRecord.h"

#include <cmath>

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

void PrioritizerBase::SetWishPriority(Wish wish, double priority, Time windowStart, Time) {
    // A multimap inserts after the keys equivalent to the new one.
    mResults.emplace(PriorityPair{priority, windowStart}, wish.GetWishID());
}

void PrioritizerBase::StoreResults(PriorityList& list, Time time) const {
    list.SetPriorities(IteratorAdapter(mResults.begin()), IteratorAdapter(mResults.end()), time);
}
