/*
 * Forwards steps to the rate-limited yield; a host failure throws through.
 */
#include "Conduit/Common/ConduitProgressMonitor.h"

#include "Conduit/Common/ConduitInterface.h"

void ConduitProgressMonitor::Step() {
    VantConduit::ConduitInterface::YieldCycles();
}
