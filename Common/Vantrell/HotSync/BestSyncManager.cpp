/*
 * Keeps the requested choice in an atomic and makes the shared manager from it. The choice is read
 * once, while the static in GetBestSyncManager is initialised, so a later change has no effect.
 */
#include "Vantrell/HotSync/BestSyncManager.h"

#include "Vantrell/HotSync/CFMSyncManager.h"
#include "Vantrell/HotSync/MSSyncManager.h"

#include <atomic>

namespace Vantrell::HotSync {

namespace {

std::atomic<SyncManagerChoice> sChoice{SyncManagerChoice::kCodeFragment};

} // namespace

void SetSyncManagerChoice(SyncManagerChoice choice) {
    sChoice = choice;
}

std::unique_ptr<SyncManagerProtocol> CreateSyncManager(SyncManagerChoice choice) {
    if (choice == SyncManagerChoice::kMissingSyncOrCodeFragment) {
        auto missingSync = std::make_unique<MSSyncManager>();
        // An unavailable object is destroyed at the end of the outer block, before the fallback is
        // made.
        if (missingSync->IsAvailable()) {
            return missingSync;
        }
    }
    return std::make_unique<CFMSyncManager>();
}

SyncManagerProtocol& GetBestSyncManager() {
    static const std::unique_ptr<SyncManagerProtocol> sManager = CreateSyncManager(sChoice);
    return *sManager;
}

} // namespace Vantrell::HotSync
