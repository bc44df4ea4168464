// Records the place notifications of a data set as readable lines, so that
// tests can compare what was broadcast, and in which order.
#pragma once

#include "Engine/Context.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/PlaceRecord.h"
#include "Platform/DualChannel.h"

#include <string>
#include <utility>
#include <vector>

// Listens on the UI channel of one context. Names are read from the record at the time of the
// call, so the two lines of a rename show the old name first and the new one second.
class PlaceEventLog : public PlaceMonitor {
public:
    // The channel comes from the context, which must therefore be constructed before the log.
    explicit PlaceEventLog(Context& context)
        : PlaceMonitor(context.GetPlaceUIChannel()) {}

    void CreatedPlace(PlaceRecord* place) override { Add("Created " + Name(place)); }
    void RenamingPlace(PlaceRecord* place, MacFramework::String newName) override {
        Add("Renaming " + Name(place) + " to " + newName.to_utf8());
    }
    void RenamedPlace(PlaceRecord* place) override { Add("Renamed " + Name(place)); }
    // Deletions are announced by ID, so these lines hold numbers, with 0 when no substitute was
    // given.
    void DeletingPlace(PlaceID oldPlace, PlaceID substitute) override {
        Add("Deleting " + std::to_string(oldPlace) + " for " + std::to_string(substitute));
    }
    void DeletedPlace(PlaceID oldPlace, PlaceID substitute) override {
        Add("Deleted " + std::to_string(oldPlace) + " for " + std::to_string(substitute));
    }
    void ChangedIncludedPlaces(PlaceRecord* place) override { Add("Included " + Name(place)); }
    void ChangedPlaceNotes(PlaceRecord* place) override { Add("Notes " + Name(place)); }
    void ChangedPlaceHours(PlaceRecord* place) override { Add("Hours " + Name(place)); }

    // Empties the log as it returns it, so each call yields just the events since the last one.
    std::vector<std::string> Take() { return std::exchange(mEvents, {}); }

private:
    static std::string Name(PlaceRecord* place) { return place->GetName().to_utf8(); }
    void Add(std::string event) { mEvents.push_back(std::move(event)); }

    std::vector<std::string> mEvents;
};
