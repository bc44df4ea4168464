// The observer of place changes. Every callback does nothing unless a monitor
// overrides it.
#pragma once

#include "Engine/RecordTypes.h"
#include "Platform/Monitor.h"
#include "Platform/String.h"

class PlaceRecord;
template <typename T>
class FocusedChannel;

class PlaceMonitor : public Monitor {
public:
    PlaceMonitor() = default;
    explicit PlaceMonitor(FocusedChannel<PlaceMonitor>& channel);
    ~PlaceMonitor() override;

    // Joins the channel at the front of its list, so that the most recently
    // attached monitor hears a change first.
    void MonitorChannel(FocusedChannel<PlaceMonitor>& channel);

    virtual void CreatedPlace(PlaceRecord* place);
    // Before a rename; the record still holds the old name.
    virtual void RenamingPlace(PlaceRecord* place, MacFramework::String newName);
    virtual void RenamedPlace(PlaceRecord* place);
    // Around the replacement of a deleted or archived place by its substitute.
    virtual void DeletingPlace(PlaceID oldPlace, PlaceID substitute);
    virtual void DeletedPlace(PlaceID oldPlace, PlaceID substitute);
    virtual void ChangedIncludedPlaces(PlaceRecord* place);
    virtual void ChangedPlaceNotes(PlaceRecord* place);
    virtual void ChangedPlaceHours(PlaceRecord* place);
    virtual void ChangedPlaces();
};
