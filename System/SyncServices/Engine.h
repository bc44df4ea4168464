// The engine behind ISyncManager: the store, the clients of this process,
// the one-session-at-a-time gate and the alerts to other clients.
#pragma once

#include "Database.h"

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFRunLoop.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ISyncClient;
class ISyncFiltering;

namespace SyncServicesEngine {

// What a client's description says of one entity.
struct EntityDescription {
    std::set<std::string> attributes;
    std::set<std::string> relationships;
    // Properties the client is sent but never pushes: its pushes leave them.
    std::set<std::string> pullOnly;

    bool Has(const std::string& property) const {
        return attributes.count(property) != 0 || relationships.count(property) != 0;
    }
    bool IsRelationship(const std::string& property) const {
        return relationships.count(property) != 0;
    }
};
using ClientDescription = std::map<std::string, EntityDescription>;

// The description in an XML property list: a dictionary whose "Entities"
// dictionary maps each entity name to a dictionary of "Attributes" and
// "Relationships", arrays of property names, and optionally "PullOnly",
// those of them the client only receives. Throws when it is not one.
ClientDescription ParseDescription(const std::string& xml);

using Clock = std::chrono::system_clock;

class Engine {
public:
    // Null when the store cannot be opened or read.
    [[nodiscard]] static std::unique_ptr<Engine> Open(const std::filesystem::path& storePath);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Database& Store() { return *mDatabase; }

    std::shared_ptr<ISyncClient> Client(const std::string& identifier);
    std::shared_ptr<ISyncClient> Register(const std::string& identifier,
                                          const std::string& descriptionPath);
    void Unregister(const std::string& identifier);
    ClientDescription Description(const std::string& identifier);

    std::optional<std::string> StoredValue(const std::string& client, const std::string& key);
    void SetStoredValue(const std::string& client, const std::string& key,
                        const std::optional<std::string>& xml);
    void SetFilter(const std::string& client, const std::shared_ptr<ISyncFiltering>& filter);
    std::shared_ptr<ISyncFiltering> Filter(const std::string& client);
    void SetReplace(const std::string& client, const std::vector<std::string>& entities,
                    bool replace);

    // Waits until no session runs, here or in another process sharing the
    // store, or until the deadline; true when the caller may run one.
    bool BeginSession(Clock::time_point deadline);
    void EndSession();
    // How many callers of BeginSession wait for the running session to end.
    std::size_t WaitingSessions();

    // After a commit: tells the other clients on the main loop.
    void PostAlert(const std::string& fromClient, const std::set<std::string>& entities);
    // Main thread, when a handler is installed.
    void PrepareAlerts();

private:
    explicit Engine(std::unique_ptr<Database> database, int lockFile);
    static void PerformAlerts(void* info);

    std::unique_ptr<Database> mDatabase;
    int mLockFile;

    std::mutex mClientsMutex;
    std::map<std::string, std::shared_ptr<ISyncClient>> mClients;
    std::map<std::string, ClientDescription> mDescriptions;

    std::mutex mGateMutex;
    std::condition_variable mGateFree;
    bool mSessionRunning = false;
    std::size_t mWaitingSessions = 0;

    std::mutex mAlertMutex;
    CFRunLoopSourceRef mAlertSource = nullptr;
    std::vector<std::pair<std::string, std::set<std::string>>> mPendingAlerts;
};

} // namespace SyncServicesEngine
