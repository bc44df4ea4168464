/*
 * Walks a priority list that it doesn't own, skipping pairs whose task is missing or whose place
 * the filter rejects. The iterator, the current task and mBeforeFirst move together: stepping past
 * either end leaves no current task, and mBeforeFirst tells the front from the back. Task and
 * filter callbacks move the cursor off rows that drop out, then broadcast. After the list is
 * replaced, RepositionIterator has to run before the iterator is used again.
 */
#include "Engine/WishPriorityCursor.h"

#include "Engine/Context.h"
#include "Engine/WishRecord.h"

WishPriorityCursor::WishPriorityCursor(Context& context, PriorityList& list, PlaceID place,
                                       bool includeClosedPlaces)
    : WishCursor(context.GetWishDataChannel())
    , mContext(context)
    , mList(list)
    , mIterator(list.PrioritiesBegin())
    , mFilter(context, place, includeClosedPlaces, Time::Now(), Time::Now()) {
    mFilter.AddMonitor(this);
    // InternalNext may count this first step, so the index is set to 0 after it.
    InternalNext();
    mIndex = 0;
}

WishPriorityCursor::WishPriorityCursor(const WishPriorityCursor& other)
    : WishCursor(other)
    , IncludedPlaceFilterMonitor()
    , mContext(other.mContext)
    , mBeforeFirst(other.mBeforeFirst)
    , mList(other.mList)
    , mIterator(other.mIterator)
    , mFilter(other.mContext, other.mFilter.GetPlace(), other.mFilter.GetIncludeClosedPlaces(),
              other.mFilter.GetWindowStart(), other.mFilter.GetWindowEnd()) {
    // The copy has a filter of its own with the same settings, and must register with it to hear
    // of its changes.
    mFilter.AddMonitor(this);
}

WishPriorityCursor::~WishPriorityCursor() = default;

bool WishPriorityCursor::Passes(WishRecord* wish) const {
    return wish && mFilter.Passes(wish->GetPlaceID());
}

bool WishPriorityCursor::Passes(WishID id, Wish& wish) const {
    wish = mContext.FindWish(id);
    return Passes(wish.Get());
}

bool WishPriorityCursor::IsCursorValid() const {
    return GetWish() && !mBeforeFirst && !mIterator.IsAtEnd();
}

std::unique_ptr<WishCursor> WishPriorityCursor::Clone() const {
    return std::make_unique<WishPriorityCursor>(*this);
}

void WishPriorityCursor::InternalNext() {
    if (mBeforeFirst) {
        mBeforeFirst = false;
        mIterator = mList.PrioritiesBegin();
    } else if (mIterator.IsAtEnd()) {
        SetCurrent(Wish());
        return;
    } else {
        ++mIterator;
    }
    // An index of -1 means the row number is unknown and stays so while stepping. Otherwise a call
    // counts one row, however many pairs the loop below skips.
    if (mIndex != -1) {
        ++mIndex;
    }
    for (; !mIterator.IsAtEnd(); ++mIterator) {
        Wish wish;
        if (Passes(mIterator->second, wish)) {
            SetCurrent(wish);
            return;
        }
    }
    SetCurrent(Wish());
}

void WishPriorityCursor::Next() {
    InternalNext();
}

void WishPriorityCursor::Prev() {
    if (mBeforeFirst) {
        return;
    }
    if (mIndex > 0) {
        --mIndex;
    }
    const PriorityList::PriorityIterator begin = mList.PrioritiesBegin();
    while (!(mIterator == begin)) {
        --mIterator;
        Wish wish;
        if (mIterator.IsValid() && Passes(mIterator->second, wish)) {
            SetCurrent(wish);
            return;
        }
    }
    // No earlier pair passes, so the cursor rests before the first row and Next starts again from
    // the list's beginning.
    mBeforeFirst = true;
    SetCurrent(Wish());
}

void WishPriorityCursor::GotoFirst() {
    mBeforeFirst = true;
    mIterator = mList.PrioritiesBegin();
    InternalNext();
    mIndex = 0;
}

void WishPriorityCursor::Goto(WishID id) {
    // If no passing pair has this ID, the cursor stays where it was.
    for (auto it = mList.PrioritiesBegin(), end = mList.PrioritiesEnd(); !(it == end); ++it) {
        Wish wish;
        if (it->second == id && Passes(id, wish)) {
            mIterator = it;
            SetCurrent(wish);
            mBeforeFirst = false;
            mIndex = -1;
            return;
        }
    }
}

bool WishPriorityCursor::Contains(Wish wish) const {
    if (!Passes(wish.Get())) {
        return false;
    }
    return !mList.Find(wish->GetWishID()).IsAtEnd();
}

std::uint16_t WishPriorityCursor::Count() const {
    std::uint32_t count = 0;
    for (auto it = mList.PrioritiesBegin(), end = mList.PrioritiesEnd(); !(it == end); ++it) {
        Wish wish;
        if (Passes(it->second, wish)) {
            ++count;
        }
    }
    // Stops at 65535 instead of wrapping: 70000 rows would otherwise count as 4464.
    return static_cast<std::uint16_t>(count > 0xFFFF ? 0xFFFF : count);
}

void WishPriorityCursor::RepositionIterator() {
    mIndex = -1;
    if (GetWish()) {
        mBeforeFirst = false;
        const PriorityList::PriorityIterator found = mList.Find(GetWish().GetWishID());
        if (!found.IsAtEnd()) {
            mIterator = found;
            return;
        }
        GotoFirst();
    } else {
        mBeforeFirst = true;
        mIterator = mList.PrioritiesBegin();
    }
}

void WishPriorityCursor::IncludedPlaceFilterChanged() {
    GotoFirst();
    BroadcastCursorChanged();
}

void WishPriorityCursor::ChangedWishPlace(Wish wish, PlaceID oldPlace) {
    mIndex = -1;
    // With rows A, B, C and B current, losing B selects A. Losing A runs off the front, so Next
    // then selects B.
    if (IsCursorValid() && wish == GetWish() && !Passes(wish.Get())) {
        Prev();
        if (!IsCursorValid()) {
            Next();
        }
        // For another task, only a move across the filter's edge changes the rows.
        BroadcastCursorChanged();
    } else if (wish && wish->GetGoverningExistence() == kRecordExists &&
               Passes(wish.Get()) != mFilter.Passes(oldPlace)) {
        BroadcastCursorChanged();
    }
}

void WishPriorityCursor::ChangingWishSectionExistence(Wish wish, RecordExistence from,
                                                      RecordExistence) {
    if (from != kRecordExists) {
        return;
    }
    // Looks forward for a task outside the section, then backward if the list runs out.
    // RepositionIterator can later find that neighbour instead of falling back to the first row.
    while (IsCursorValid() && GetWish()->IsInSection(wish)) {
        Next();
    }
    if (!IsCursorValid() && !mBeforeFirst) {
        do {
            Prev();
        } while (IsCursorValid() && GetWish()->IsInSection(wish));
    }
}

void WishPriorityCursor::ChangedWishSectionExistence(Wish, RecordExistence from,
                                                     RecordExistence to) {
    if (from == kRecordExists || to == kRecordExists) {
        RepositionIterator();
        BroadcastCursorChanged();
    }
}
