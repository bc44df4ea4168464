/*
 * Gives each place callback an empty default, so a monitor overrides just the changes it needs,
 * and lets a monitor join a channel either when it is constructed or later.
 */
#include "Engine/PlaceMonitor.h"

#include "Platform/FocusedChannel.h"

PlaceMonitor::PlaceMonitor(FocusedChannel<PlaceMonitor>& channel)
    : Monitor(channel) {}

PlaceMonitor::~PlaceMonitor() = default;

void PlaceMonitor::MonitorChannel(FocusedChannel<PlaceMonitor>& channel) {
    // The channel puts a newly attached monitor at the front of its list.
    Monitor::MonitorChannel(&channel);
}

void PlaceMonitor::CreatedPlace(PlaceRecord*) {}
void PlaceMonitor::RenamingPlace(PlaceRecord*, MacFramework::String) {}
void PlaceMonitor::RenamedPlace(PlaceRecord*) {}
void PlaceMonitor::DeletingPlace(PlaceID, PlaceID) {}
void PlaceMonitor::DeletedPlace(PlaceID, PlaceID) {}
void PlaceMonitor::ChangedIncludedPlaces(PlaceRecord*) {}
void PlaceMonitor::ChangedPlaceNotes(PlaceRecord*) {}
void PlaceMonitor::ChangedPlaceHours(PlaceRecord*) {}
void PlaceMonitor::ChangedPlaces() {}
