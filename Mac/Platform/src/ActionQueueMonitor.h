// Hears when an action queue's current serial number may have changed: a
// document compares it with the number it recorded when it was saved. And
// when an action was undone or redone, after it: a window then shows what
// the data holds again, whatever its fields were left holding.
#pragma once

#include "Platform/Monitor.h"

class ActionQueueMonitor : public Monitor {
public:
    ActionQueueMonitor() = default;
    ActionQueueMonitor(const ActionQueueMonitor&) = delete;
    ActionQueueMonitor& operator=(const ActionQueueMonitor&) = delete;

    virtual void ActionQueueSerialNumberChanged() {}
    virtual void ActionQueueUndidOrRedid() {}
};
