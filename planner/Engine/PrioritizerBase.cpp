#include "Engine/PrioritizerBase.h"

#include "Engine/PriorityList.h"
#include "Engine/WishRecord.h"

#include <algorithm>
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
    mResults.push_back(Result{PriorityPair{priority, windowStart}, wish.GetWishID()});
}

void PrioritizerBase::StoreResults(PriorityList& list, Time time) const {
    // One sort of the whole list, stable so that equivalent keys keep their
    // report order, in place of a tree node per task kept in order as the
    // results came.
    Results sorted = mResults;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Result& a, const Result& b) { return Prioritize()(a.mKey, b.mKey); });
    list.SetPriorities(IteratorAdapter(sorted.begin()), IteratorAdapter(sorted.end()), time);
}
