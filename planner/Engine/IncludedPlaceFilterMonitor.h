// The observer of an included-place filter: told when the filter's list of
// qualifying places changed (or, after an opening-hours change, may have).
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

namespace Vantrell::Merrow {

class IncludedPlaceFilterMonitor : public Monitor {
public:
    IncludedPlaceFilterMonitor() = default;
    explicit IncludedPlaceFilterMonitor(FocusedChannel<IncludedPlaceFilterMonitor>& channel);
    ~IncludedPlaceFilterMonitor() override;

    virtual void IncludedPlaceFilterChanged() = 0;
};

} // namespace Vantrell::Merrow
