#include "Vantrell/HotSync/BestSyncManager.h"

#include "Vantrell/HotSync/CFMSyncManager.h"

namespace Vantrell::HotSync {

SyncManagerProtocol& GetBestSyncManager() {
    static CFMSyncManager sManager;
    return sManager;
}

} // namespace Vantrell::HotSync
