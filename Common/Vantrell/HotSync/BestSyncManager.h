// The process's Sync Manager back end.
#pragma once

namespace Vantrell::HotSync {

class SyncManagerProtocol;

// The process's one sync manager, made on the first call (thread-safely)
// and destroyed when the process exits; never null. Here it is always the
// code-fragment back end, available or not. Callers ask for it at each use
// and do not keep it.
SyncManagerProtocol& GetBestSyncManager();

} // namespace Vantrell::HotSync
