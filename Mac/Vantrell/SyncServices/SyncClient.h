// Vantrell::SyncServices::SyncClient: the program's client of the sync
// engine, registered (again) from the description property list in the
// application's bundle whenever the description version it is given
// differs from the one the client stored. It keeps the client's anchors
// and its one record filter. Engine errors come out as ErrorCodeException.
#pragma once

#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <memory>

class ISyncClient;
class ISyncFiltering;

namespace Vantrell::SyncServices {

class SyncClient {
public:
    // A null description version never registers an existing client again.
    SyncClient(CFStringRef clientID, CFStringRef descriptionName, CFStringRef descriptionVersion);

    // The stored string under the key; empty when there is none or the
    // value is not a string.
    MacFramework::String GetString(CFStringRef key) const;
    void SetValue(CFStringRef key, CFStringRef value);
    // The filter replaces every filter the client had.
    void SetFilter(const std::shared_ptr<ISyncFiltering>& filter);

    // Null when the engine could not give one (its store is unreadable).
    const std::shared_ptr<ISyncClient>& GetClient() const { return mClient; }

    static bool IsEnabled();
    static void Unregister(CFStringRef clientID);

private:
    std::shared_ptr<ISyncClient> mClient;
};

} // namespace Vantrell::SyncServices
