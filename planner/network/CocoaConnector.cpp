// The connector keeps the current response and hands requests to its
// manager.
#include "network/CocoaConnector.h"

#include "network/DAVRequestManager.h"
#include "network/WebDAVResponse.h"

#include "Platform/DebugBlock.h"

namespace Vantrell::WebDAV {

CocoaConnector::CocoaConnector(const char* user, const char* password)
    : mUser(user ? user : "")
    , mPassword(password ? password : "")
    , mManager(std::make_unique<DAVRequestManager>(*this)) {
    DebugBlock block('WDsy', "CocoaConnector");
}

CocoaConnector::~CocoaConnector() {
    DebugBlock block('WDsy', "~CocoaConnector");
    mManager.reset();
}

void CocoaConnector::operator()(Request& request, boost::shared_ptr<Response> response) {
    DebugBlock block('WDsy', "operator()");
    // The previous request ends first, so that its response is cleared, not
    // the new one.
    mManager->cancel();
    mResponse = std::move(response);
    mManager->perform(request);
}

void CocoaConnector::Finished() {
    DebugBlock block('WDsy', "Finished");
    // The callback may start the next request, which replaces mResponse.
    boost::shared_ptr<Response> response = mResponse;
    if (response) {
        response->Complete();
    }
}

} // namespace Vantrell::WebDAV
