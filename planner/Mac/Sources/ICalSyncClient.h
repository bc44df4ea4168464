// A document's client of the sync engine, registered from the description
// in the application's bundle ("SyncServicesDescription", version "2").
#pragma once

#include "Vantrell/SyncServices/SyncClient.h"

namespace Vantrell::Merrow {

class ICalSyncClient : public Vantrell::SyncServices::SyncClient {
public:
    explicit ICalSyncClient(CFStringRef clientID);
};

} // namespace Vantrell::Merrow
