/*
 * Hands out the process's managers, one for each store path, and passes client requests on to the
 * manager's engine. sharedManager works out the path from the environment on each call, then
 * reuses the manager kept for it or opens a new engine. CF strings become UTF-8 here, before they
 * reach the engine.
 */
#include <SyncServices/ISyncManager.h>

#include "CFHelpers.h"
#include "Engine.h"

#include <SyncServices/ISyncClient.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

using namespace SyncServicesEngine;

namespace {

// One switch for the process, shared by the managers of all stores.
std::atomic<bool> sEnabled{true};

// A relative $XDG_DATA_HOME is passed over. With it unset and HOME=/home/u the store is
// /home/u/.local/share/Merrow/SyncServices/truth.sqlite; with neither usable, the empty path makes
// sharedManager return null.
std::filesystem::path StorePath() {
    std::filesystem::path data;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/') {
        data = home;
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        data = std::filesystem::path(user) / ".local" / "share";
    } else {
        return {};
    }
    return data / "Merrow" / "SyncServices" / "truth.sqlite";
}

} // namespace

ISyncManager* ISyncManager::sharedManager() {
    // One manager per store for the life of the process (a test that moves
    // $XDG_DATA_HOME gets the manager of the new place). They are never
    // destroyed: clients and run-loop sources may still point at them while
    // the process exits.
    static std::mutex mutex;
    static auto& managers = *new std::map<std::filesystem::path, std::unique_ptr<ISyncManager>>;
    const std::filesystem::path path = StorePath();
    if (path.empty()) {
        return nullptr;
    }
    // Held while the store opens, so two threads asking for the same path cannot open it twice.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = managers.find(path);
    if (found != managers.end()) {
        return found->second.get();
    }
    auto engine = Engine::Open(path);
    // A failed open leaves no entry in the map, so the next call tries again.
    if (!engine) {
        return nullptr;
    }
    auto& manager = managers[path];
    manager = std::make_unique<ISyncManager>(std::move(engine));
    return manager.get();
}

ISyncManager::ISyncManager(std::unique_ptr<Engine> engine)
    : mEngine(std::move(engine)) {}

ISyncManager::~ISyncManager() = default;

bool ISyncManager::isEnabled() const {
    return sEnabled;
}

void ISyncManager::setEnabledForTesting(bool enabled) {
    sEnabled = enabled;
}

std::shared_ptr<ISyncClient> ISyncManager::clientWithIdentifier(CFStringRef clientIdentifier) {
    return mEngine->Client(ToUTF8(clientIdentifier));
}

std::shared_ptr<ISyncClient>
ISyncManager::registerClientWithIdentifier(CFStringRef clientIdentifier,
                                           CFStringRef descriptionFilePath) {
    return mEngine->Register(ToUTF8(clientIdentifier), ToUTF8(descriptionFilePath));
}

void ISyncManager::unregisterClient(const std::shared_ptr<ISyncClient>& client) {
    if (client) {
        mEngine->Unregister(client->identifier());
    }
}
