// The observer of the per-document preferences that views follow: the
// calendar filter, the To Do list's place, whether closed places count and
// the reminder and sound settings.
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

class MerrowPrefsMonitor : public Monitor {
public:
    MerrowPrefsMonitor() = default;
    explicit MerrowPrefsMonitor(FocusedChannel<MerrowPrefsMonitor>& channel);
    ~MerrowPrefsMonitor() override;

    void MonitorChannel(FocusedChannel<MerrowPrefsMonitor>& channel);

    virtual void CalendarFilterChanged() {}
    virtual void ToDoListPlaceIDChanged() {}
    virtual void IncludeClosedPlacesChanged() {}
    // Any reminder or sound setting, or the reminder window's bookkeeping.
    virtual void ReminderSettingsChanged() {}
};
