// The observer of the per-document preferences that views follow: the
// calendar filter, the To Do list's place and whether closed places count.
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
};
