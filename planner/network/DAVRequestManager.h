// The connection delegate of a CocoaConnector: it starts a request's
// connection, feeds the connector's current response from what arrives and
// answers the server's challenges.
#pragma once

#include <Foundation/NSURL.h>
#include <Foundation/NSURLConnection.h>

#include <memory>
#include <optional>
#include <string>

namespace Vantrell::WebDAV {
class CocoaConnector;
struct Request;
} // namespace Vantrell::WebDAV

class DAVRequestManager final : public NSURLConnectionDelegate {
public:
    explicit DAVRequestManager(Vantrell::WebDAV::CocoaConnector& connector);
    // Cancels a request under way.
    ~DAVRequestManager();
    DAVRequestManager(const DAVRequestManager&) = delete;
    DAVRequestManager& operator=(const DAVRequestManager&) = delete;

    void setConnection(std::unique_ptr<NSURLConnection> connection);
    // Ends the connection.
    void close();
    // Ends the connection and clears the connector's current response.
    void cancel();
    void perform(const Vantrell::WebDAV::Request& request);
    // Whether a request is under way: performed, and neither ended nor
    // cancelled.
    bool isLoading() const { return mConnection != nullptr; }

    void connectionDidReceiveResponse(NSURLConnection& connection,
                                      const NSHTTPURLResponse& response) override;
    void connectionDidReceiveData(NSURLConnection& connection, const void* bytes,
                                  std::size_t length) override;
    void connectionDidFinishLoading(NSURLConnection& connection) override;
    void connectionDidFailWithError(NSURLConnection& connection, const NSError& error) override;
    bool
    connectionCanAuthenticateAgainstProtectionSpace(NSURLConnection& connection,
                                                    const NSURLProtectionSpace& space) override;
    void connectionDidReceiveAuthenticationChallenge(
        NSURLConnection& connection, const NSURLAuthenticationChallenge& challenge) override;
    std::optional<NSMutableURLRequest>
    connectionWillSendRequest(NSURLConnection& connection, const NSMutableURLRequest& request,
                              const NSHTTPURLResponse& redirectResponse) override;

private:
    // Whether the space is the current request's own scheme, host and port.
    bool IsRequestedSpace(const NSURLProtectionSpace& space) const;
    // Whether a URL lies where a challenge answered before holds: the
    // challenged URL's folder or below it.
    bool IsInChallengedFolder(const std::string& url) const;

    Vantrell::WebDAV::CocoaConnector* mCocoaConnector;
    std::unique_ptr<NSURLConnection> mConnection;
    // The URL the current request was made for.
    std::optional<NSURL> mRequestedURL;
    bool mWarnedOfPlainBasic = false;
    // The Basic space a server challenged for and the folder of the URL it
    // challenged: later requests there carry the credential at once, so
    // that each one costs a single round instead of a 401 and a retry.
    // Forgotten when the credential fails.
    std::optional<NSURLProtectionSpace> mChallengedSpace;
    std::string mChallengedFolder;
};
