/*
 * Passes the channel given at construction on to the Monitor base, and defines the observer's
 * destructor out of line.
 */
#include "Engine/IncludedPlaceFilterMonitor.h"

#include "Platform/FocusedChannel.h"

namespace Vantrell::Merrow {

IncludedPlaceFilterMonitor::IncludedPlaceFilterMonitor(
    FocusedChannel<IncludedPlaceFilterMonitor>& channel)
    : Monitor(channel) {}

IncludedPlaceFilterMonitor::~IncludedPlaceFilterMonitor() = default;

} // namespace Vantrell::Merrow
