// The sync engine of this system: a truth store of records shared by its
// clients, at $XDG_DATA_HOME/Merrow/SyncServices/truth.sqlite (see
// System/SyncServices/README.md for how it behaves).
#pragma once

#include <CoreFoundation/CFBase.h>

#include <memory>

class ISyncClient;

namespace SyncServicesEngine {
class Engine;
}

class ISyncManager {
public:
    // The manager of the store where $XDG_DATA_HOME (or ~/.local/share)
    // puts it now; null when the store cannot be opened or read.
    static ISyncManager* sharedManager();

    // True unless switched off for a test.
    bool isEnabled() const;
    static void setEnabledForTesting(bool enabled);

    // The registered client, or null.
    std::shared_ptr<ISyncClient> clientWithIdentifier(CFStringRef clientIdentifier);
    // Registers the client (again) with the description, an XML property
    // list naming its entities, their attributes and their relationships;
    // what the client stored and saw stays. Throws when the file is
    // unreadable or no description.
    std::shared_ptr<ISyncClient> registerClientWithIdentifier(CFStringRef clientIdentifier,
                                                              CFStringRef descriptionFilePath);
    // Forgets the client and all the engine kept for it.
    void unregisterClient(const std::shared_ptr<ISyncClient>& client);

    SyncServicesEngine::Engine& engine() { return *mEngine; }

    explicit ISyncManager(std::unique_ptr<SyncServicesEngine::Engine> engine);
    ~ISyncManager();
    ISyncManager(const ISyncManager&) = delete;
    ISyncManager& operator=(const ISyncManager&) = delete;

private:
    std::unique_ptr<SyncServicesEngine::Engine> mEngine;
};
