/*
 * Looks up the engine's client by identifier and registers it from a bundled property list when it
 * is missing or was registered under another description version. That version is kept as a string
 * value on the client itself, through the same GetString and SetValue that serve the callers.
 * Calls on the manager and the client go through CallEngine, which turns engine exceptions into
 * the program's own. Without a client, reads give an empty string and writes do nothing.
 */
#include "Vantrell/SyncServices/SyncClient.h"

#include "Platform/DebugBlock.h"
#include "Platform/MacOSSystemVersion.h"
#include "Vantrell/SyncServices/ICalCalendarFilter.h"
#include "Vantrell/SyncServices/SyncException.h"

#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncFiltering.h>
#include <SyncServices/ISyncManager.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

namespace Vantrell::SyncServices {
namespace {

const CFStringRef kDescriptionVersionKey = CFSTR("DescriptionVersion");

// The file-system path of name.plist in the application's bundle; empty
// when there is none.
MacFramework::String DescriptionPath(CFStringRef descriptionName) {
    CFURLRef url =
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), descriptionName, CFSTR("plist"), nullptr);
    if (!url) {
        return {};
    }
    // The string takes over the copied path, so only the URL is left to release here.
    auto path =
        MacFramework::String::AlreadyRetained(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    CFRelease(url);
    return path;
}

} // namespace

SyncClient::SyncClient(CFStringRef clientID, CFStringRef descriptionName,
                       CFStringRef descriptionVersion) {
    DebugBlock block('Sync', "SyncClient::SyncClient");
    // The engine makes the client's stored filter again by its class.
    ICalCalendarFilter::RegisterFilterClass();
    ISyncManager* manager = ISyncManager::sharedManager();
    if (!manager) {
        return;
    }
    mClient = CallEngine([&] { return manager->clientWithIdentifier(clientID); });
    // The stored version is read only when a client was found and a version was given, so a null
    // version never reaches CFStringCompare.
    const bool outdated = mClient && descriptionVersion &&
                          CFStringCompare(GetString(kDescriptionVersionKey).Get(),
                                          descriptionVersion, 0) != kCFCompareEqualTo;
    if (!mClient || outdated) {
        DebugBlock::Print("registering new client");
        const MacFramework::String path = DescriptionPath(descriptionName);
        mClient =
            CallEngine([&] { return manager->registerClientWithIdentifier(clientID, path.Get()); });
        // Written to the newly registered client, so that the next construction with the same
        // version finds it equal and does not register again.
        if (descriptionVersion) {
            SetValue(kDescriptionVersionKey, descriptionVersion);
        }
    }
}

MacFramework::String SyncClient::GetString(CFStringRef key) const {
    if (!mClient) {
        return {};
    }
    CFTypeRef value = CallEngine([&] { return mClient->objectForKey(key); });
    if (!value) {
        return {};
    }
    // The value is owned here: one that is not a string has to be released, while a string passes
    // to the result.
    if (CFGetTypeID(value) != CFStringGetTypeID()) {
        CFRelease(value);
        return {};
    }
    return MacFramework::String::AlreadyRetained(static_cast<CFStringRef>(value));
}

void SyncClient::SetValue(CFStringRef key, CFStringRef value) {
    if (mClient) {
        CallEngine([&] { mClient->setObjectForKey(value, key); });
    }
}

void SyncClient::SetFilter(const std::shared_ptr<ISyncFiltering>& filter) {
    if (mClient) {
        CallEngine([&] { mClient->setFilters({filter}); });
    }
}

bool SyncClient::IsEnabled() {
    if (MacFramework::MacOSSystemVersion() < 0x1040) {
        return false;
    }
    ISyncManager* manager = ISyncManager::sharedManager();
    return manager && CallEngine([&] { return manager->isEnabled(); });
}

void SyncClient::Unregister(CFStringRef clientID) {
    ISyncManager* manager = ISyncManager::sharedManager();
    if (!manager) {
        return;
    }
    // Lookup and removal share one guarded call; an identifier the engine does not know is
    // ignored.
    CallEngine([&] {
        if (auto client = manager->clientWithIdentifier(clientID)) {
            manager->unregisterClient(client);
        }
    });
}

} // namespace Vantrell::SyncServices
