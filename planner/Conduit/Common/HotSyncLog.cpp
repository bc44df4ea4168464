/*
 * Passes debug lines on to the HotSync log through the best sync manager; an instance is listed
 * from construction until destruction, and one of the three error bits suffices for a warning.
 */
#include "Conduit/Common/HotSyncLog.h"

#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

namespace Vantrell::Debugging {

HotSyncLog::HotSyncLog(DebugMessageTypes mask)
    : DebugDestination(mask) {
    List();
}

HotSyncLog::~HotSyncLog() {
    Unlist();
}

void HotSyncLog::WriteLine(DebugMessageTypes type, const std::string& line) {
    const bool warning =
        (type & (kAssertionMessages | kConduitErrorMessages | kHotSyncErrorMessages)) != 0;
    HotSync::GetBestSyncManager().LogAddEntry(line.c_str(),
                                              warning ? kActivityWarning : kActivityText, 0);
}

} // namespace Vantrell::Debugging
