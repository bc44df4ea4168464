// The To Do list's cursor: the pairs of a PriorityList whose task exists and
// whose place passes the cursor's place filter, in list order.
#pragma once

#include "Engine/IncludedPlaceFilter.h"
#include "Engine/IncludedPlaceFilterMonitor.h"
#include "Engine/PriorityList.h"
#include "Engine/WishCursor.h"

class Context;

class WishPriorityCursor : public WishCursor, private Vantrell::Merrow::IncludedPlaceFilterMonitor {
public:
    WishPriorityCursor(Context& context, PriorityList& list, PlaceID place,
                       bool includeClosedPlaces);
    WishPriorityCursor(const WishPriorityCursor& other);
    ~WishPriorityCursor() override;

    bool Passes(WishRecord* wish) const;
    bool Passes(WishID id, Wish& wish) const;

    bool IsCursorValid() const override;
    [[nodiscard]] std::unique_ptr<WishCursor> Clone() const override;
    void Next() override;
    void Prev() override;
    void Goto(WishID id) override;
    void GotoFirst() override;
    bool Contains(Wish wish) const override;
    std::uint16_t Count() const override;

    // Finds the current task's pair again after the list was replaced; the
    // first row when it is gone.
    void RepositionIterator();

    Vantrell::Merrow::IncludedPlaceFilter& GetFilter() { return mFilter; }
    const Vantrell::Merrow::IncludedPlaceFilter& GetFilter() const { return mFilter; }

    void IncludedPlaceFilterChanged() override;
    void ChangedWishPlace(Wish wish, PlaceID oldPlace) override;
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;

private:
    void InternalNext();

    Context& mContext;
    bool mBeforeFirst = true;
    PriorityList& mList;
    PriorityList::PriorityIterator mIterator;
    Vantrell::Merrow::IncludedPlaceFilter mFilter;
};
