// The observer of an outline's collapsed and expanded tasks.
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

class WishVisibilityMonitor : public Monitor {
public:
    WishVisibilityMonitor() = default;
    explicit WishVisibilityMonitor(FocusedChannel<WishVisibilityMonitor>& channel);
    ~WishVisibilityMonitor() override;

    void MonitorChannel(FocusedChannel<WishVisibilityMonitor>& channel);

    // Both callbacks do nothing by default, so an observer overrides just what it needs. Neither
    // names a task, so a listener must look at the collapsed set again.
    virtual void ExpandedWishes() {}
    virtual void CollapsedWishes() {}
};
