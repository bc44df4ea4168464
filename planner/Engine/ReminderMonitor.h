// The observer of a document's reminders: told when reminders were removed
// by pruning or by a section that stopped existing.
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

class ReminderMonitor : public Monitor {
public:
    ReminderMonitor() = default;
    explicit ReminderMonitor(FocusedChannel<ReminderMonitor>& channel);
    ~ReminderMonitor() override;

    virtual void RemindersChanged() {}
};
