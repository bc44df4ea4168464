// The observer of a wish cursor: told when the cursor's list changed.
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

class WishCursorMonitor : public Monitor {
public:
    WishCursorMonitor() = default;
    explicit WishCursorMonitor(FocusedChannel<WishCursorMonitor>& channel);
    ~WishCursorMonitor() override;

    virtual void CursorChanged() {}
};
