#include "ReminderMonitor.h"

#include "FocusedChannel.h"

ReminderMonitor::ReminderMonitor(FocusedChannel<ReminderMonitor>& channel)
    : Monitor(channel) {}

ReminderMonitor::~ReminderMonitor() = default;
