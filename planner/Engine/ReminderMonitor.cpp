/*
 * Hands the given channel to the Monitor base and adds no state.
 */
#include "Engine/ReminderMonitor.h"

#include "Platform/FocusedChannel.h"

ReminderMonitor::ReminderMonitor(FocusedChannel<ReminderMonitor>& channel)
    : Monitor(channel) {}

ReminderMonitor::~ReminderMonitor() = default;
