// An asynchronous URL load. A connection reports to its delegate on the run
// loop it is scheduled on, in the modes it is scheduled in: the reply's
// head, its data as it arrives, then either the end or a failure, exactly
// once; authentication challenges and redirects are put to the delegate on
// the way. A connection made to start at once is scheduled in the default
// mode of the making thread's run loop. Cancelling (or destroying the
// connection) stops the load, and no delegate call follows. Only http and
// https are loaded.
#pragma once

#include <CoreFoundation/CFRunLoop.h>
#include <Foundation/NSURLAuthenticationChallenge.h>
#include <Foundation/NSURLError.h>
#include <Foundation/NSURLRequest.h>

#include <cstddef>
#include <memory>
#include <optional>

class NSURLConnection;

class NSURLConnectionDelegate {
public:
    virtual void connectionDidReceiveResponse(NSURLConnection& connection,
                                              const NSHTTPURLResponse& response);
    virtual void connectionDidReceiveData(NSURLConnection& connection, const void* bytes,
                                          std::size_t length);
    virtual void connectionDidFinishLoading(NSURLConnection& connection);
    virtual void connectionDidFailWithError(NSURLConnection& connection, const NSError& error);
    // Whether the delegate wants the challenges of the space; when not, the
    // load continues without a credential. By default it does.
    virtual bool connectionCanAuthenticateAgainstProtectionSpace(NSURLConnection& connection,
                                                                 const NSURLProtectionSpace& space);
    // The delegate answers through the challenge's sender, now or later; by
    // default it continues without a credential.
    virtual void
    connectionDidReceiveAuthenticationChallenge(NSURLConnection& connection,
                                                const NSURLAuthenticationChallenge& challenge);
    // The request a redirect leads to; returning nothing delivers the
    // redirect reply itself. By default the redirect is followed.
    virtual std::optional<NSMutableURLRequest>
    connectionWillSendRequest(NSURLConnection& connection, const NSMutableURLRequest& request,
                              const NSHTTPURLResponse& redirectResponse);

protected:
    ~NSURLConnectionDelegate() = default;
};

class NSURLConnection {
public:
    struct State;

    // Starts loading at once. The delegate must outlive the connection or
    // its cancellation.
    NSURLConnection(const NSMutableURLRequest& request, NSURLConnectionDelegate& delegate);
    // Starts loading at once or, when startImmediately is false, at start(),
    // once it has been scheduled.
    NSURLConnection(const NSMutableURLRequest& request, NSURLConnectionDelegate& delegate,
                    bool startImmediately);
    ~NSURLConnection();
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    // Adds a mode the connection reports in. All its modes must be of one
    // run loop, and that loop's thread is the one that runs the delegate.
    void scheduleInRunLoop(CFRunLoopRef loop, CFStringRef mode);
    // Starts a connection made not to start at once; one not scheduled yet
    // is scheduled in the default mode of the calling thread's run loop.
    // Nothing for a connection started or cancelled before.
    void start();
    void cancel();

private:
    std::shared_ptr<State> mState;
};
