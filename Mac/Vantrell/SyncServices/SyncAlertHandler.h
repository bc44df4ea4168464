// Vantrell::SyncServices::SyncAlertHandler: told, on the main thread, when
// another client of the engine has synced entities. Installed on one
// client at a time; install and remove on the main thread.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <memory>

class ISyncClient;

namespace Vantrell::SyncServices {

class SyncAlertHandler {
public:
    SyncAlertHandler();
    virtual ~SyncAlertHandler();
    SyncAlertHandler(const SyncAlertHandler&) = delete;
    SyncAlertHandler& operator=(const SyncAlertHandler&) = delete;

    // Holds the client (letting go of an earlier one) and handles its alerts.
    void InstallAlertHandler(const std::shared_ptr<ISyncClient>& client);
    // Stops handling the alerts; the client stays held.
    void RemoveAlertHandler();

    virtual void ClientWillSyncEntityNames(ISyncClient* client, CFArrayRef entityNames);

private:
    class Internal;

    std::shared_ptr<ISyncClient> mClient;
    std::unique_ptr<Internal> mInternal;
};

} // namespace Vantrell::SyncServices
