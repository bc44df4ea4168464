// Test hooks of the alias resolution stand-in's search for moved items. A
// search that found nothing is remembered, so that resolving the same alias
// again (a document's file checked at each activation) does not read the
// folders again until the item's old folder changes or a minute passes.
#pragma once

#include <MacTypes.h>

namespace SystemFiles {

// The searches for a moved item run so far (remembered misses not counted).
UInt32 CountedMovedItemSearches();
// Moves the clock the remembered misses are aged by forward by the seconds,
// as if that much time had passed.
void AdvanceMovedItemSearchClock(UInt32 seconds);

} // namespace SystemFiles
