/*
 * Gives the selection callbacks empty bodies, so that a monitor overrides just those it needs, and
 * passes the joining of a channel on to Monitor.
 */
#include "Engine/ContextMonitor.h"

#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/FocusedChannel.h"
#include "STL/AppointmentRecord.h"

ContextMonitor::ContextMonitor(FocusedChannel<ContextMonitor>& channel)
    : Monitor(channel) {}

ContextMonitor::~ContextMonitor() = default;

void ContextMonitor::MonitorChannel(FocusedChannel<ContextMonitor>& channel) {
    // The base method takes a pointer and is hidden by the overload of the same name here, so the
    // call has to name Monitor.
    Monitor::MonitorChannel(&channel);
}

void ContextMonitor::SelectedWish(Wish) {}
void ContextMonitor::DeselectingWish(Wish) {}
void ContextMonitor::DeselectedWish(Wish) {}
void ContextMonitor::SelectedPlace(Place) {}
void ContextMonitor::DeselectingPlace(Place) {}
void ContextMonitor::DeselectedPlace(Place) {}
void ContextMonitor::SelectedAppointment(RefcountedReference<AppointmentRecord>, Time, bool) {}
void ContextMonitor::DeselectingAppointment(RefcountedReference<AppointmentRecord>, Time) {}
void ContextMonitor::DeselectedAppointment(RefcountedReference<AppointmentRecord>, Time) {}
void ContextMonitor::SelectionChanged() {}
