// The process's Sync Manager back end, chosen once by the conduit plug-in's
// entry layer.
#pragma once

#include <memory>

namespace Vantrell::HotSync {

class SyncManagerProtocol;

// How the process's sync manager is made.
enum class SyncManagerChoice {
    // Always the code-fragment back end, available or not.
    kCodeFragment,
    // Missing Sync's objects when the host offers both manager classes,
    // else the code-fragment back end.
    kMissingSyncOrCodeFragment,
};

// Sets the choice that GetBestSyncManager's first call follows; a plug-in's
// entry layer sets it before anything reaches the handheld. Once the manager
// is made, the choice no longer matters.
void SetSyncManagerChoice(SyncManagerChoice choice);

// A new manager as the choice makes it; never null.
[[nodiscard]] std::unique_ptr<SyncManagerProtocol> CreateSyncManager(SyncManagerChoice choice);

// The process's one sync manager, made on the first call (thread-safely)
// and destroyed when the process exits; never null. Callers ask for it at
// each use and do not keep it.
SyncManagerProtocol& GetBestSyncManager();

} // namespace Vantrell::HotSync
