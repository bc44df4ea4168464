#include "ContextMonitor.h"

#include "FocusedChannel.h"
#include "WishRecord.h"

ContextMonitor::ContextMonitor(FocusedChannel<ContextMonitor>& channel)
    : Monitor(channel) {}

ContextMonitor::~ContextMonitor() = default;

void ContextMonitor::MonitorChannel(FocusedChannel<ContextMonitor>& channel) {
    Monitor::MonitorChannel(&channel);
}

void ContextMonitor::SelectedWish(Wish) {}
void ContextMonitor::DeselectingWish(Wish) {}
void ContextMonitor::DeselectedWish(Wish) {}
void ContextMonitor::SelectionChanged() {}
