// A server's demand for credentials (a 401 with a Basic or Digest
// challenge), handed to a connection's delegate, which answers through the
// challenge's sender: with a credential, without one, or by cancelling.
#pragma once

#include <Foundation/NSURLCredential.h>
#include <Foundation/NSURLResponse.h>

#include <optional>

class NSURLAuthenticationChallenge;

class NSURLAuthenticationChallengeSender {
public:
    virtual void useCredential(const NSURLCredential& credential,
                               const NSURLAuthenticationChallenge& challenge) = 0;
    virtual void continueWithoutCredentialForAuthenticationChallenge(
        const NSURLAuthenticationChallenge& challenge) = 0;
    virtual void cancelAuthenticationChallenge(const NSURLAuthenticationChallenge& challenge) = 0;

protected:
    ~NSURLAuthenticationChallengeSender() = default;
};

class NSURLAuthenticationChallenge {
public:
    NSURLAuthenticationChallenge(NSURLProtectionSpace space, int previousFailureCount,
                                 std::optional<NSURLCredential> proposedCredential,
                                 NSHTTPURLResponse failureResponse,
                                 NSURLAuthenticationChallengeSender& sender)
        : mSpace(std::move(space))
        , mPreviousFailureCount(previousFailureCount)
        , mProposedCredential(std::move(proposedCredential))
        , mFailureResponse(std::move(failureResponse))
        , mSender(&sender) {}

    const NSURLProtectionSpace& protectionSpace() const { return mSpace; }
    // How many credentials this connection already tried for the space.
    int previousFailureCount() const { return mPreviousFailureCount; }
    // The credential tried last for the space, if any.
    const std::optional<NSURLCredential>& proposedCredential() const { return mProposedCredential; }
    const NSHTTPURLResponse& failureResponse() const { return mFailureResponse; }
    NSURLAuthenticationChallengeSender& sender() const { return *mSender; }

private:
    NSURLProtectionSpace mSpace;
    int mPreviousFailureCount;
    std::optional<NSURLCredential> mProposedCredential;
    NSHTTPURLResponse mFailureResponse;
    NSURLAuthenticationChallengeSender* mSender;
};
