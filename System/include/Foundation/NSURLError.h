// Why a URL load failed: the error codes of the URL-loading system and the
// error that reports one.
#pragma once

#include <string>
#include <utility>

enum : int {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorUserCancelledAuthentication = -1012,
    NSURLErrorSecureConnectionFailed = -1200,
};

class NSError {
public:
    NSError(int code, std::string description)
        : mCode(code)
        , mDescription(std::move(description)) {}

    int code() const { return mCode; }
    const std::string& localizedDescription() const { return mDescription; }

private:
    int mCode;
    std::string mDescription;
};
