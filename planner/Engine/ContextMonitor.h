// The observer of a data set's selection. Every callback does nothing unless
// a monitor overrides it.
#pragma once

#include "Monitor.h"
#include "Wish.h"

template <typename T>
class FocusedChannel;

class ContextMonitor : public Monitor {
public:
    ContextMonitor() = default;
    explicit ContextMonitor(FocusedChannel<ContextMonitor>& channel);
    ~ContextMonitor() override;

    // Leaves the current channel (when it is another) and joins the given one.
    void MonitorChannel(FocusedChannel<ContextMonitor>& channel);

    virtual void SelectedWish(Wish wish);
    virtual void DeselectingWish(Wish wish);
    virtual void DeselectedWish(Wish wish);
    // Sent once when a synchronisation ends; a data set never sends it itself.
    virtual void SelectionChanged();
};
