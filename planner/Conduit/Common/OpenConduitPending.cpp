// Temporary: the sync driver lands from its own branch; until then a
// HotSync only reports that it is done, so that the plug-ins load.
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MerrowConduit.h"

std::int32_t MerrowConduit::OpenConduit(VantConduit::ConduitInterface& ci) {
    ci.DisplayProgressMessage("Merrow Done");
    return 0;
}
