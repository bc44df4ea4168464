// A registered client of the sync engine: its identifier, the entities and
// properties its description names, the values it stores with the engine
// (anchors and the like), its one record filter and its alert handler.
// Clients are made and kept by the ISyncManager; every call may come from
// any thread, except that alert handlers are installed, removed and called
// on the main thread.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <memory>
#include <string>
#include <vector>

class ISyncClient;
class ISyncFiltering;

namespace SyncServicesEngine {
class Engine;
}

// Told, on the main loop, which entities another client's session changed.
class ISyncAlertHandling {
public:
    virtual ~ISyncAlertHandling() = default;
    virtual void clientWillSyncEntityNames(ISyncClient& client, CFArrayRef entityNames) = 0;
};

class ISyncClient {
public:
    ISyncClient(SyncServicesEngine::Engine& engine, const std::string& identifier);
    ~ISyncClient();
    ISyncClient(const ISyncClient&) = delete;
    ISyncClient& operator=(const ISyncClient&) = delete;

    // Lives as long as the client.
    CFStringRef clientIdentifier() const { return mIdentifierString; }
    const std::string& identifier() const { return mIdentifier; }

    // The property-list value stored under the key, or null; the caller
    // releases it.
    CFTypeRef objectForKey(CFStringRef key) const;
    // Stores the value (a property list) under the key at once; null removes
    // the key.
    void setObjectForKey(CFTypeRef object, CFStringRef key);

    // Replaces the client's filter: at most one. When it differs from the
    // filter before, the next pull looks at every record of the filtered
    // entities again, so records entering the filter arrive as adds and
    // records leaving it as deletes.
    void setFilters(const std::vector<std::shared_ptr<ISyncFiltering>>& filters);
    std::vector<std::shared_ptr<ISyncFiltering>> filters() const;

    // Main thread only. The handler must outlive its installation.
    void setSyncAlertHandler(ISyncAlertHandling* handler);
    ISyncAlertHandling* syncAlertHandler() const { return mAlertHandler; }

    // With true, the next session of each entity replaces all of the
    // client's records of it with the truth's: the client pushes nothing
    // and is sent every record as an add.
    void setShouldReplaceClientRecords(bool replace, CFArrayRef entityNames);

private:
    SyncServicesEngine::Engine& mEngine;
    std::string mIdentifier;
    CFStringRef mIdentifierString;
    ISyncAlertHandling* mAlertHandler = nullptr;
};
