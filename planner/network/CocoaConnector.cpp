// The connector keeps the current response and hands requests to its
// manager.
#include "network/CocoaConnector.h"

#include "network/DAVRequestManager.h"
#include "network/WebDAVResponse.h"

#include "Platform/DebugBlock.h"

#include <CoreFoundation/CFRunLoop.h>
#include <Foundation/NSURLError.h>

#include <atomic>
#include <chrono>

namespace Vantrell::WebDAV {

namespace {

// A mode name no other connector has.
std::string NewRunLoopMode() {
    static std::atomic<unsigned long> sMade{0};
    return "com.vantrell.merrow.WebDAV." + std::to_string(++sMade);
}

} // namespace

CocoaConnector::CocoaConnector(const char* user, const char* password)
    : mUser(user ? user : "")
    , mPassword(password ? password : "")
    , mRunLoopMode(NewRunLoopMode())
    , mManager(std::make_unique<DAVRequestManager>(*this)) {
    DebugBlock block('WDsy', "CocoaConnector");
}

Waiter CocoaConnector::GetWaiter() const {
    return [mode = mRunLoopMode](const std::function<bool()>& done, double seconds) {
        const CFStringRef name =
            CFStringCreateWithCString(nullptr, mode.c_str(), kCFStringEncodingUTF8);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool finished = false;
        while (!done() && !finished) {
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                break;
            }
            // Finished: no request of the connector is under way, so nothing
            // more can come.
            finished = CFRunLoopRunInMode(name, left, true) == kCFRunLoopRunFinished;
        }
        CFRelease(name);
        return done();
    };
}

CocoaConnector::~CocoaConnector() {
    DebugBlock block('WDsy', "~CocoaConnector");
    mDestroying = true;
    // The request under way ends as cancelled, so that whoever waits for its
    // response hears of it exactly once.
    const bool underWay = mManager->isLoading();
    mManager->close();
    const boost::shared_ptr<Response> response = std::move(mResponse);
    mResponse.reset();
    if (response && underWay) {
        response->Clear();
        response->mStatus = NSURLErrorCancelled;
        try {
            response->Complete();
        } catch (...) {
            // A destructor cannot pass the callback's failure on.
            DebugBlock::Print("~CocoaConnector: the cancelled request's callback failed");
        }
    }
    mManager.reset();
}

void CocoaConnector::PerformAfterDestruction(const CocoaConnector& destroyed, Request& request,
                                             boost::shared_ptr<Response> response) {
    auto* successor = new CocoaConnector(destroyed.mUser.c_str(), destroyed.mPassword.c_str());
    successor->mTimeoutInterval = destroyed.mTimeoutInterval;
    successor->mDeletesItself = true;
    (*successor)(request, std::move(response));
}

void CocoaConnector::operator()(Request& request, boost::shared_ptr<Response> response) {
    DebugBlock block('WDsy', "operator()");
    if (mDestroying) {
        PerformAfterDestruction(*this, request, std::move(response));
        return;
    }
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
    if (mDeletesItself) {
        // Its one request has ended: what the callback asks for next goes to
        // a successor of its own.
        mDestroying = true;
        mResponse.reset();
    }
    if (response) {
        response->Complete();
    }
    if (mDeletesItself) {
        // The manager calls this last, with its connection already closed.
        delete this;
    }
}

} // namespace Vantrell::WebDAV
