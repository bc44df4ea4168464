/*
 * Works out which place IDs qualify for the chosen place and time window, and keeps them as a list
 * that Passes searches. Two cases need no list and are decided in Passes itself: anywhere, and any
 * place with closed ones included. The place notifications rebuild the list through
 * RecomputeIncludedPlaces, which tells the monitors of a difference.
 */
#include "Engine/IncludedPlaceFilter.h"

#include "Engine/Context.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"

#include <algorithm>

namespace Vantrell::Merrow {

IncludedPlaceFilter::IncludedPlaceFilter(Context& context, PlaceID place, bool includeClosedPlaces,
                                         Time windowStart, Time windowEnd)
    : mContext(context)
    , mPlaceID(place)
    , mIncludeClosedPlaces(includeClosedPlaces)
    , mWindowStart(windowStart)
    , mWindowEnd(windowEnd) {
    // Falling back here, before the list is computed, ensures that mPlace is set whenever mPlaceID
    // is a real place; the methods below dereference it without a test.
    if (mPlaceID > kPlaceAnyOpen) {
        mPlace = mContext.FindPlace(mPlaceID);
        if (!mPlace) {
            mPlaceID = kPlaceAnyOpen;
        }
    }
    mIncludedPlaces = ComputeIncludedPlaces();
}

IncludedPlaceFilter::~IncludedPlaceFilter() = default;

bool IncludedPlaceFilter::Passes(PlaceID place) const {
    if (mPlaceID == kPlaceAnyOpen) {
        // With closed places included the list is left empty, so the flag has to answer before the
        // search does.
        return mIncludeClosedPlaces || IncludesPlace(place);
    }
    if (mPlaceID == kPlaceAnywhere) {
        return place == kPlaceAnywhere;
    }
    return IncludesPlace(place);
}

bool IncludedPlaceFilter::IncludesPlace(PlaceID place) const {
    return std::find(mIncludedPlaces.begin(), mIncludedPlaces.end(), place) !=
           mIncludedPlaces.end();
}

bool IncludedPlaceFilter::IsOpen(PlaceRecord* place) const {
    return place->GetHours().IsOpenBetween(mWindowStart, mWindowEnd);
}

std::vector<PlaceID> IncludedPlaceFilter::ComputeIncludedPlaces() const {
    std::vector<PlaceID> list;
    if (mPlaceID == kPlaceAnywhere || (mPlaceID == kPlaceAnyOpen && mIncludeClosedPlaces)) {
        return list;
    }
    // Tasks without a place can be done at any chosen place, so their ID qualifies whatever the
    // hours say.
    list.push_back(kPlaceAnywhere);
    if (mPlaceID == kPlaceAnyOpen) {
        for (auto places = mContext.AllExistingPlacesByName(); places->IsValid(); places->Next()) {
            if (IsOpen(places->GetPlace())) {
                list.push_back(places->GetPlace()->GetPlaceID());
            }
        }
        return list;
    }
    // Hours don't matter here, so the included IDs are taken as they stand, without being looked
    // up.
    if (mIncludeClosedPlaces) {
        list.push_back(mPlaceID);
        for (PlaceID included : mPlace->GetIncludedPlaces()) {
            list.push_back(included);
        }
        return list;
    }
    if (IsOpen(mPlace.Get())) {
        list.push_back(mPlaceID);
    }
    // The included places are tested on their own hours, even when the chosen place is closed. IDs
    // that find no place are skipped.
    for (PlaceID included : mPlace->GetIncludedPlaces()) {
        Place place = mContext.FindPlace(included);
        if (place && IsOpen(place.Get())) {
            list.push_back(included);
        }
    }
    return list;
}

Time IncludedPlaceFilter::NextOpeningOrClosing(Time after) const {
    Time next;
    // Keeps the earliest change so far. A place that is always open or always closed gives an
    // unset time and is passed over.
    const auto consider = [&](const PlaceRecord* place) {
        const Time change = place->GetHours().NextChange(after);
        if (change.IsSet() && (!next.IsSet() || change < next)) {
            next = change;
        }
    };
    if (mPlaceID == kPlaceAnywhere || mIncludeClosedPlaces) {
        return next;
    }
    if (mPlaceID == kPlaceAnyOpen) {
        for (auto places = mContext.AllExistingPlacesByName(); places->IsValid(); places->Next()) {
            consider(places->GetPlace());
        }
        return next;
    }
    consider(mPlace.Get());
    for (PlaceID included : mPlace->GetIncludedPlaces()) {
        if (const Place place = mContext.FindPlace(included)) {
            consider(place.Get());
        }
    }
    return next;
}

void IncludedPlaceFilter::RecomputeIncludedPlaces() {
    std::vector<PlaceID> list = ComputeIncludedPlaces();
    // The comparison is by order as well as content, so the same IDs in another order count as a
    // change.
    if (list == mIncludedPlaces) {
        return;
    }
    // Stored before the broadcast, so that monitors asking the filter from their callback get the
    // new list.
    mIncludedPlaces = std::move(list);
    Broadcast(&IncludedPlaceFilterMonitor::IncludedPlaceFilterChanged);
}

void IncludedPlaceFilter::DeletedPlace(PlaceID, PlaceID) {
    RecomputeIncludedPlaces();
}

void IncludedPlaceFilter::ChangedIncludedPlaces(PlaceRecord* place) {
    // mPlace is null for the two special choices, which don't depend on what any place includes.
    if (mPlace && place == mPlace.Get()) {
        RecomputeIncludedPlaces();
    }
}

void IncludedPlaceFilter::ChangedPlaceHours(PlaceRecord*) {
    if (mIncludeClosedPlaces) {
        return;
    }
    RecomputeIncludedPlaces();
    Broadcast(&IncludedPlaceFilterMonitor::IncludedPlaceFilterChanged);
}

} // namespace Vantrell::Merrow
