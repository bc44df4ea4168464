// Whether a task's place qualifies for a list of what can be done at a
// chosen place in a time window. The chosen place is 0 (anywhere: only tasks
// without a place), 1 (any place open in the window) or a real place, which
// brings the places it includes. The filter precomputes the qualifying place
// IDs and tells its monitors when that list changes.
#pragma once

#include "Engine/IncludedPlaceFilterMonitor.h"
#include "Engine/Place.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/RecordTypes.h"
#include "Engine/Time.h"
#include "Platform/FocusedChannel.h"

#include <vector>

class Context;

namespace Vantrell::Merrow {

// The filter does not attach its place monitor to any channel itself; its
// owner may.
class IncludedPlaceFilter : public PlaceMonitor, public FocusedChannel<IncludedPlaceFilterMonitor> {
public:
    // A real place that the data set does not find is taken as 1.
    IncludedPlaceFilter(Context& context, PlaceID place, bool includeClosedPlaces, Time windowStart,
                        Time windowEnd);
    ~IncludedPlaceFilter() override;

    bool Passes(PlaceID place) const;
    bool IncludesPlace(PlaceID place) const;
    // Recomputes the list and tells the monitors when it differs.
    void RecomputeIncludedPlaces();
    // The first moment after the given one at which a place whose hours
    // decide what passes opens or closes, so that a filter built then may
    // pass other places; unset when no hours decide anything (anywhere,
    // closed places included) or none of those places ever opens or closes.
    Time NextOpeningOrClosing(Time after) const;

    PlaceID GetPlace() const { return mPlaceID; }
    bool GetIncludeClosedPlaces() const { return mIncludeClosedPlaces; }
    Time GetWindowStart() const { return mWindowStart; }
    Time GetWindowEnd() const { return mWindowEnd; }
    const std::vector<PlaceID>& GetIncludedPlaces() const { return mIncludedPlaces; }
    Context& GetContext() const { return mContext; }

    void DeletedPlace(PlaceID oldPlace, PlaceID substitute) override;
    void ChangedIncludedPlaces(PlaceRecord* place) override;
    void ChangedPlaceHours(PlaceRecord* place) override;

private:
    std::vector<PlaceID> ComputeIncludedPlaces() const;
    bool IsOpen(PlaceRecord* place) const;

    Context& mContext;
    PlaceID mPlaceID;
    Place mPlace;
    bool mIncludeClosedPlaces;
    Time mWindowStart;
    Time mWindowEnd;
    std::vector<PlaceID> mIncludedPlaces;
};

} // namespace Vantrell::Merrow
