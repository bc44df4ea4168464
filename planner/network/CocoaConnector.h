// The WebDAV client's connector over the system's URL loading: called with a
// request and its response, it performs the request on the calling thread's
// run loop and feeds the response; a new request cancels the one under way,
// whose callback then never runs. Challenges are answered with the user
// name and password it was made with, only for the scheme, host and port of
// the request's own URL.
//
// Its requests report in the run loop's default mode and in a mode of the
// connector's own, which its waiter runs: a caller can so hear a reply in
// the middle of work of its own, while nothing else runs (no event, no
// other connector's reply).
//
// Destroyed while a request is under way, it cancels that request and
// completes its response with the status NSURLErrorCancelled, so that the
// chain it belongs to ends once (a sync releases its lock). A request made
// from that completion goes to a successor connector that lives until the
// request has ended, best effort: nothing waits for it.
#pragma once

#include "network/WebDAV.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

class DAVRequestManager;

namespace Vantrell::WebDAV {

struct Request;
class Response;

class CocoaConnector {
public:
    // The time a request may go without progress.
    static constexpr double kDefaultTimeoutInterval = 30.0;

    CocoaConnector(const char* user, const char* password);
    ~CocoaConnector();
    CocoaConnector(const CocoaConnector&) = delete;
    CocoaConnector& operator=(const CocoaConnector&) = delete;

    void operator()(Request& request, boost::shared_ptr<Response> response);
    // Ends the current request: its response completes.
    void Finished();

    // The run-loop mode of this connector's own, in which only its requests
    // report.
    const std::string& GetRunLoopMode() const { return mRunLoopMode; }
    // Runs the connector's own mode until done() holds or the seconds have
    // passed; it ends at once when no request of the connector is under
    // way. It may outlive the connector (it then never runs anything).
    Waiter GetWaiter() const;

    boost::shared_ptr<Response> mResponse;
    std::string mUser;
    std::string mPassword;
    double mTimeoutInterval = kDefaultTimeoutInterval;

private:
    // A connector that carries on the requests made while this one is being
    // destroyed; it deletes itself when its request has ended.
    static void PerformAfterDestruction(const CocoaConnector& destroyed, Request& request,
                                        boost::shared_ptr<Response> response);

    std::string mRunLoopMode;
    std::unique_ptr<DAVRequestManager> mManager;
    // Set in the destructor: new requests go to a successor.
    bool mDestroying = false;
    // A successor's: it deletes itself once its request has ended.
    bool mDeletesItself = false;
};

} // namespace Vantrell::WebDAV
