/*
 * Forwards the sync client's alert through a small adapter object to a virtual method that a
 * subclass can override. The client is given a bare pointer to the adapter, so the destructor
 * takes it off the client before the adapter is freed.
 */
#include "Vantrell/SyncServices/SyncAlertHandler.h"

#include <SyncServices/ISyncClient.h>

namespace Vantrell::SyncServices {

// What the engine calls: passes the alert to the handler.
class SyncAlertHandler::Internal : public ISyncAlertHandling {
public:
    explicit Internal(SyncAlertHandler& handler)
        : mHandler(handler) {}

    void clientWillSyncEntityNames(ISyncClient& client, CFArrayRef entityNames) override {
        mHandler.ClientWillSyncEntityNames(&client, entityNames);
    }

private:
    SyncAlertHandler& mHandler;
};

SyncAlertHandler::SyncAlertHandler()
    : mInternal(std::make_unique<Internal>(*this)) {}

SyncAlertHandler::~SyncAlertHandler() {
    RemoveAlertHandler();
}

void SyncAlertHandler::InstallAlertHandler(const std::shared_ptr<ISyncClient>& client) {
    // Installing on the same client again skips the removal and just sets the adapter once more. A
    // null client only ends the earlier installation.
    if (mClient && mClient != client) {
        RemoveAlertHandler();
    }
    mClient = client;
    if (mClient) {
        mClient->setSyncAlertHandler(mInternal.get());
    }
}

void SyncAlertHandler::RemoveAlertHandler() {
    // Another handler installed on the client since stays.
    if (mClient && mClient->syncAlertHandler() == mInternal.get()) {
        mClient->setSyncAlertHandler(nullptr);
    }
}

void SyncAlertHandler::ClientWillSyncEntityNames(ISyncClient*, CFArrayRef) {}

} // namespace Vantrell::SyncServices
