#include "WishCursorMonitor.h"

#include "FocusedChannel.h"

WishCursorMonitor::WishCursorMonitor(FocusedChannel<WishCursorMonitor>& channel)
    : Monitor(channel) {}

WishCursorMonitor::~WishCursorMonitor() = default;
