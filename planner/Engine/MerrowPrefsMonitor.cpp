/*
 * Connects the preferences observer to its typed channel, either at construction or later through
 * MonitorChannel; both forward to the Monitor base.
 */
#include "Engine/MerrowPrefsMonitor.h"

#include "Platform/FocusedChannel.h"

MerrowPrefsMonitor::MerrowPrefsMonitor(FocusedChannel<MerrowPrefsMonitor>& channel)
    : Monitor(channel) {}

MerrowPrefsMonitor::~MerrowPrefsMonitor() = default;

void MerrowPrefsMonitor::MonitorChannel(FocusedChannel<MerrowPrefsMonitor>& channel) {
    Monitor::MonitorChannel(&channel);
}
