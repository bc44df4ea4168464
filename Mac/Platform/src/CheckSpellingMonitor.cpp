/*
 * Passes the channel on to the Monitor base and defines the destructor outside the class.
 */
#include "Platform/CheckSpellingMonitor.h"

#include "Platform/FocusedChannel.h"

namespace Vantrell::Interface {

CheckSpellingMonitor::CheckSpellingMonitor(FocusedChannel<CheckSpellingMonitor>& channel)
    : Monitor(channel) {}

CheckSpellingMonitor::~CheckSpellingMonitor() = default;

} // namespace Vantrell::Interface
