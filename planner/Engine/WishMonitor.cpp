/*
 * Gives every task callback an empty body, so a monitor such as WishPriorityCursor overrides just
 * the ones it acts on and ignores the rest. WishRecord's setters reach these bodies by
 * broadcasting a pointer to the member on the context's dual channel.
 */
#include "Engine/WishMonitor.h"

#include "Engine/WishRecord.h"
#include "Platform/FocusedChannel.h"
#include "Platform/String.h"

WishMonitor::WishMonitor(FocusedChannel<WishMonitor>& channel)
    : Monitor(channel) {}

WishMonitor::~WishMonitor() = default;

void WishMonitor::MonitorChannel(FocusedChannel<WishMonitor>& channel) {
    Monitor::MonitorChannel(&channel);
}

void WishMonitor::RenamingWish(Wish, MacFramework::String) {}
void WishMonitor::ChangedWishName(Wish) {}
void WishMonitor::PurgedWishes() {}
void WishMonitor::ChangedWishCredits(Wish) {}
void WishMonitor::ChangedDesiredCredits() {}
void WishMonitor::ChangedWishDone(Wish) {}
void WishMonitor::ChangedWishLastDone(Wish) {}
// The record already holds the new place by now, so the old one has to come along.
void WishMonitor::ChangedWishPlace(Wish, PlaceID) {}
void WishMonitor::ChangedWishImportance(Wish) {}
void WishMonitor::ChangedWishNotes(Wish) {}
void WishMonitor::ChangedWishEffort(Wish) {}
void WishMonitor::ChangedWishHue(Wish) {}
void WishMonitor::ChangedWishGraphicAlias(Wish) {}
void WishMonitor::ChangedWishSchedule(Wish) {}
void WishMonitor::ChangedWishPeriod(Wish) {}
void WishMonitor::ChangedWishLeadTime(Wish) {}
void WishMonitor::ChangedWishIsStaged(Wish) {}
void WishMonitor::ChangedWishDueFlag(Wish) {}
void WishMonitor::ImportedWishes() {}
void WishMonitor::MovedWishSection(Wish) {}
// Runs ahead of the change: WishPriorityCursor leaves the section here and finds its row again in
// ChangedWishSectionExistence.
void WishMonitor::ChangingWishSectionExistence(Wish, RecordExistence, RecordExistence) {}
void WishMonitor::ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) {}
void WishMonitor::ChangedWishes() {}
