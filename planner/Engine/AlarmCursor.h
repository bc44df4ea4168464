// A cursor over the computed To Do list that yields only the tasks worth an
// alarm in a time window: priority at least the minimum, not done, and at a
// place that is open in the window (or at no place).
#pragma once

#include "Engine/IncludedPlaceFilter.h"
#include "Engine/IncludedPlaceFilterMonitor.h"
#include "Engine/PriorityList.h"
#include "Engine/WishCursor.h"

namespace Vantrell::Merrow {

class AlarmCursor : public WishCursor, public IncludedPlaceFilterMonitor {
public:
    AlarmCursor(PriorityList& list, PlaceID place, Time windowStart, Time windowEnd);
    ~AlarmCursor() override;

    bool IsCursorValid() const override;
    [[nodiscard]] std::unique_ptr<WishCursor> Clone() const override;
    void Next() override;
    void Prev() override;
    void Goto(WishID id) override;
    void GotoFirst() override;
    bool Contains(Wish wish) const override;
    void IncludedPlaceFilterChanged() override;

    double GetMinimumPriority() const { return mMinimumPriority; }
    void SetMinimumPriority(double priority) { mMinimumPriority = priority; }
    IncludedPlaceFilter& GetFilter() { return mFilter; }

private:
    // Whether the entry is worth an alarm; the task goes to the out-argument.
    bool PassesTest(const PriorityList::PriorityPair& entry, Wish& wish) const;
    // Moves on from the position to the first entry that passes.
    void SeekForward();

    PriorityList& mList;
    PriorityList::PriorityIterator mIterator;
    double mMinimumPriority = 0.5;
    IncludedPlaceFilter mFilter;
};

} // namespace Vantrell::Merrow
