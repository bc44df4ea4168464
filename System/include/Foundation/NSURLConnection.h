// An asynchronous URL load. A connection starts when it is made and reports
// to its delegate on the run loop of the thread that made it: the reply's
// head, its data as it arrives, then either the end or a failure, exactly
// once; authentication challenges and redirects are put to the delegate on
// the way. Cancelling (or destroying the connection) stops the load, and no
// delegate call follows. Only http and https are loaded.
#pragma once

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
    ~NSURLConnection();
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    void cancel();

private:
    std::shared_ptr<State> mState;
};
