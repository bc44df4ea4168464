/*
 * Defines the cursor observer's destructor and the constructor that passes a channel to Monitor.
 */
#include "Engine/WishCursorMonitor.h"

#include "Platform/FocusedChannel.h"

WishCursorMonitor::WishCursorMonitor(FocusedChannel<WishCursorMonitor>& channel)
    : Monitor(channel) {}

WishCursorMonitor::~WishCursorMonitor() = default;
