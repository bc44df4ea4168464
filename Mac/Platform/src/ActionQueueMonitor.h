// Hears when an action queue's current serial number may have changed: a
// document compares it with the number it recorded when it was saved.
#pragma once

#include "Platform/Monitor.h"

class ActionQueueMonitor : public Monitor {
public:
    ActionQueueMonitor() = default;
    ActionQueueMonitor(const ActionQueueMonitor&) = delete;
    ActionQueueMonitor& operator=(const ActionQueueMonitor&) = delete;

    virtual void ActionQueueSerialNumberChanged() {}
};
