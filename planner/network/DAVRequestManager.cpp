// Turns a WebDAV request into a URL request and feeds the connector's
// response in the order a response expects: Clear at each reply, Append for
// data, Complete once through the connector's Finished.
#include "network/DAVRequestManager.h"

#include "network/CocoaConnector.h"
#include "network/WebDAVRequest.h"
#include "network/WebDAVResponse.h"

#include "Platform/DebugBlock.h"

#include <CoreFoundation/CFRunLoop.h>

#include <cstdio>

using Vantrell::WebDAV::CocoaConnector;

DAVRequestManager::DAVRequestManager(CocoaConnector& connector)
    : mCocoaConnector(&connector) {
    DebugBlock block('WDsy', "-[DAVRequestManager initWithConnection:]");
}

DAVRequestManager::~DAVRequestManager() {
    DebugBlock block('WDsy', "-[DAVRequestManager dealloc]");
    cancel();
}

void DAVRequestManager::setConnection(std::unique_ptr<NSURLConnection> newConnection) {
    DebugBlock block('WDsy', "-[DAVRequestManager setConnection:]");
    mConnection = std::move(newConnection);
}

void DAVRequestManager::close() {
    DebugBlock block('WDsy', "-[DAVRequestManager close]");
    if (mConnection) {
        mConnection->cancel();
        setConnection(nullptr);
    }
}

void DAVRequestManager::cancel() {
    DebugBlock block('WDsy', "-[DAVRequestManager cancel]");
    close();
    if (mCocoaConnector->mResponse) {
        mCocoaConnector->mResponse->Clear();
    }
}

void DAVRequestManager::perform(const Vantrell::WebDAV::Request& request) {
    DebugBlock block('WDsy', "-[DAVRequestManager perform:]");
    cancel();
    mRequestedURL = NSURL::URLWithString(request.mURL);
    NSMutableURLRequest urlRequest(request.mURL, NSURLRequestUseProtocolCachePolicy,
                                   mCocoaConnector->mTimeoutInterval);
    urlRequest.setHTTPMethod(request.mMethod);
    const std::pair<const char*, const std::string*> fields[] = {
        {"Depth", &request.mDepth},
        {"Timeout", &request.mTimeout},
        {"Lock-Token", &request.mLockToken},
        {"Destination", &request.mDestination},
        {"Overwrite", &request.mOverwrite},
        {"If", &request.mIf},
        {"Content-Type", &request.mContentType},
    };
    for (const auto& [name, value] : fields) {
        if (!value->empty()) {
            urlRequest.setValueForHTTPHeaderField(*value, name);
        }
    }
    if (mChallengedSpace && IsInChallengedFolder(request.mURL)) {
        urlRequest.setPreemptiveCredential(NSURLCredential(mCocoaConnector->mUser,
                                                           mCocoaConnector->mPassword,
                                                           NSURLCredentialPersistenceNone),
                                           *mChallengedSpace);
    }
    if (!request.mBodyFile.empty()) {
        // The length comes from the file as it is sent.
        urlRequest.setHTTPBodyFile(request.mBodyFile.string());
    } else if (!request.mBody.empty()) {
        urlRequest.setHTTPBody(request.mBody);
    }
    // The connection reports where the event loop runs, and in the
    // connector's own mode, where its waiter runs.
    auto connection = std::make_unique<NSURLConnection>(urlRequest, *this, false);
    const CFStringRef ownMode = CFStringCreateWithCString(
        nullptr, mCocoaConnector->GetRunLoopMode().c_str(), kCFStringEncodingUTF8);
    connection->scheduleInRunLoop(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    connection->scheduleInRunLoop(CFRunLoopGetCurrent(), ownMode);
    CFRelease(ownMode);
    setConnection(std::move(connection));
    mConnection->start();
}

void DAVRequestManager::connectionDidReceiveResponse(NSURLConnection&,
                                                     const NSHTTPURLResponse& response) {
    DebugBlock block('WDsy', "-[DAVRequestManager connection:didReceiveResponse:]");
    auto& current = mCocoaConnector->mResponse;
    if (!current) {
        return;
    }
    current->mStatus = response.statusCode();
    if (response.hasHTTPHeaderField("Content-Type")) {
        current->mContentType = response.valueForHTTPHeaderField("Content-Type");
    }
    current->mHeaders = response.allHeaderFields();
    current->Clear();
}

void DAVRequestManager::connectionDidReceiveData(NSURLConnection&, const void* bytes,
                                                 std::size_t length) {
    DebugBlock block('WDsy', "-[DAVRequestManager connection:didReceiveData:]");
    if (mCocoaConnector->mResponse) {
        mCocoaConnector->mResponse->Append(bytes, length);
    }
}

void DAVRequestManager::connectionDidFinishLoading(NSURLConnection&) {
    DebugBlock block('WDsy', "-[DAVRequestManager connectionDidFinishLoading:]");
    close();
    mCocoaConnector->Finished();
}

void DAVRequestManager::connectionDidFailWithError(NSURLConnection&, const NSError& error) {
    DebugBlock block('WDsy', "-[DAVRequestManager connection:didFailWithError:]");
    if (mCocoaConnector->mResponse) {
        mCocoaConnector->mResponse->mStatus = error.code();
    }
    cancel();
    mCocoaConnector->Finished();
}

bool DAVRequestManager::IsRequestedSpace(const NSURLProtectionSpace& space) const {
    return mRequestedURL && space.protocol() == mRequestedURL->scheme() &&
           space.host() == mRequestedURL->host() && space.port() == mRequestedURL->port();
}

namespace {

// The URL up to the last "/" of its path (query and fragment left out):
// "http://host/dav/plan.mwsql" gives "http://host/dav/". Empty when the URL
// has no path.
std::string FolderOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const std::size_t path = url.find('/', scheme + 3);
    if (path == std::string::npos) {
        return {};
    }
    const std::size_t end = url.find_first_of("?#", path);
    const std::size_t slash = url.rfind('/', end == std::string::npos ? url.size() : end - 1);
    return url.substr(0, slash + 1);
}

} // namespace

bool DAVRequestManager::IsInChallengedFolder(const std::string& url) const {
    return !mChallengedFolder.empty() &&
           url.compare(0, mChallengedFolder.size(), mChallengedFolder) == 0;
}

bool DAVRequestManager::connectionCanAuthenticateAgainstProtectionSpace(
    NSURLConnection&, const NSURLProtectionSpace& space) {
    DebugBlock block('WDsy',
                     "-[DAVRequestManager connection:canAuthenticateAgainstProtectionSpace:]");
    return IsRequestedSpace(space);
}

void DAVRequestManager::connectionDidReceiveAuthenticationChallenge(
    NSURLConnection&, const NSURLAuthenticationChallenge& challenge) {
    DebugBlock block('WDsy', "-[DAVRequestManager connection:didReceiveAuthenticationChallenge:]");
    NSURLAuthenticationChallengeSender& sender = challenge.sender();
    const NSURLProtectionSpace& space = challenge.protectionSpace();
    if (!IsRequestedSpace(space)) {
        // The password goes only where the caller's URL points.
        sender.continueWithoutCredentialForAuthenticationChallenge(challenge);
        return;
    }
    if (!space.receivesCredentialSecurely() &&
        space.authenticationMethod() == NSURLAuthenticationMethodHTTPBasic &&
        !mWarnedOfPlainBasic) {
        mWarnedOfPlainBasic = true;
        std::fprintf(stderr,
                     "WebDAV: %s:%d asks for the password in the clear (Basic over http); "
                     "prefer https\n",
                     space.host().c_str(), space.port());
    }
    if (challenge.previousFailureCount() > 0) {
        // The credential failed here: later requests wait to be asked again,
        // and this one ends refused. The same password sent again would
        // only be refused again, and count against the account on servers
        // that lock it after a few failures.
        mChallengedSpace.reset();
        mChallengedFolder.clear();
        sender.continueWithoutCredentialForAuthenticationChallenge(challenge);
        return;
    }
    if (!challenge.proposedCredential()) {
        // Kept in memory only, by this manager: nothing is stored.
        sender.useCredential(NSURLCredential(mCocoaConnector->mUser, mCocoaConnector->mPassword,
                                             NSURLCredentialPersistenceNone),
                             challenge);
        // The URL challenged (after any redirect on this host) names the
        // folder the space covers.
        if (space.authenticationMethod() == NSURLAuthenticationMethodHTTPBasic) {
            mChallengedSpace = space;
            mChallengedFolder = FolderOf(challenge.failureResponse().URL());
        }
    } else {
        sender.useCredential(*challenge.proposedCredential(), challenge);
    }
}

std::optional<NSMutableURLRequest>
DAVRequestManager::connectionWillSendRequest(NSURLConnection&, const NSMutableURLRequest& request,
                                             const NSHTTPURLResponse&) {
    DebugBlock block('WDsy', "-[DAVRequestManager connection:willSendRequest:redirectResponse:]");
    if (!request.preemptiveCredential() || IsInChallengedFolder(request.URL())) {
        return request;
    }
    // A redirect out of the challenged folder is asked for again there.
    NSMutableURLRequest redirected = request;
    redirected.removePreemptiveCredential();
    return redirected;
}
