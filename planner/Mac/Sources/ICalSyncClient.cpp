/*
 * Fixes the description's name and version, leaving the caller to supply the client's identifier.
 */
#include "Mac/Sources/ICalSyncClient.h"

#include <CoreFoundation/CFString.h>

namespace Vantrell::Merrow {

ICalSyncClient::ICalSyncClient(CFStringRef clientID)
    : SyncClient(clientID, CFSTR("SyncServicesDescription"), CFSTR("2")) {}

} // namespace Vantrell::Merrow
