/*
 * Forwards a client's stored values, filter and replace requests to the engine under the client's
 * identifier; the alert handler stays in the client. Values cross over as XML property lists:
 * setObjectForKey serializes the object, and objectForKey parses the stored text into a new one.
 * The client holds a plain reference to the engine, so the engine must outlive it.
 */
#include <SyncServices/ISyncClient.h>

#include "CFHelpers.h"
#include "Engine.h"

#include <SyncServices/ISyncException.h>
#include <SyncServices/ISyncFiltering.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

using namespace SyncServicesEngine;

ISyncClient::ISyncClient(Engine& engine, const std::string& identifier)
    : mEngine(engine)
    , mIdentifier(identifier)
    , mIdentifierString(CreateString(identifier)) {}

ISyncClient::~ISyncClient() {
    CFRelease(mIdentifierString);
}

// The caller owns the returned object and must release it; null means that the key has no stored
// value.
CFTypeRef ISyncClient::objectForKey(CFStringRef key) const {
    auto xml = mEngine.StoredValue(mIdentifier, ToUTF8(key));
    if (!xml) {
        return nullptr;
    }
    CFHolder data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml->data()),
                               static_cast<CFIndex>(xml->size())));
    CFTypeRef value = CFPropertyListCreateFromXMLData(nullptr, static_cast<CFDataRef>(data.get()),
                                                      kCFPropertyListImmutable, nullptr);
    if (!value) {
        throw ISyncException("ISyncStoreCorrupt", "a stored client value is malformed");
    }
    return value;
}

// A null object passes nullopt to the engine instead of a text, while an object that cannot be
// serialized throws before the stored value is touched.
void ISyncClient::setObjectForKey(CFTypeRef object, CFStringRef key) {
    if (!key) {
        throw ISyncException("ISyncInvalidArgument", "a client value needs a key");
    }
    std::optional<std::string> xml;
    if (object) {
        CFHolder data(CFPropertyListCreateXMLData(nullptr, object));
        if (!data.get()) {
            throw ISyncException("ISyncInvalidArgument", "a client value must be a property list");
        }
        auto bytes = static_cast<CFDataRef>(data.get());
        xml.emplace(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                    static_cast<std::size_t>(CFDataGetLength(bytes)));
    }
    mEngine.SetStoredValue(mIdentifier, ToUTF8(key), xml);
}

void ISyncClient::setFilters(const std::vector<std::shared_ptr<ISyncFiltering>>& filters) {
    if (filters.size() > 1) {
        throw ISyncException("ISyncInvalidArgument", "a client has at most one filter");
    }
    mEngine.SetFilter(mIdentifier, filters.empty() ? nullptr : filters.front());
}

std::vector<std::shared_ptr<ISyncFiltering>> ISyncClient::filters() const {
    auto filter = mEngine.Filter(mIdentifier);
    if (!filter) {
        return {};
    }
    return {filter};
}

// PrepareAlerts runs first, so a handler is installed only after it has returned. That call
// belongs on the main thread; a null handler skips it.
void ISyncClient::setSyncAlertHandler(ISyncAlertHandling* handler) {
    if (handler) {
        mEngine.PrepareAlerts();
    }
    mAlertHandler = handler;
}

void ISyncClient::setShouldReplaceClientRecords(bool replace, CFArrayRef entityNames) {
    mEngine.SetReplace(mIdentifier, StringsOfArray(entityNames, "the entity names"), replace);
}
