// A URL request as the URL-loading system takes it: the URL, the method, the
// header fields in the order they were set, and a body of bytes or a file
// whose contents are streamed as the body.
#pragma once

#include <Foundation/NSURLCredential.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum NSURLRequestCachePolicy {
    NSURLRequestUseProtocolCachePolicy = 0,
};

class NSMutableURLRequest {
public:
    // The URL as UTF-8 text; the time-out is the longest the request may go
    // without progress, in seconds.
    NSMutableURLRequest(std::string url, NSURLRequestCachePolicy cachePolicy,
                        double timeoutInterval);

    const std::string& URL() const { return mURL; }
    void setURL(std::string url) { mURL = std::move(url); }
    double timeoutInterval() const { return mTimeoutInterval; }
    void setTimeoutInterval(double seconds) { mTimeoutInterval = seconds; }

    const std::string& HTTPMethod() const { return mMethod; }
    void setHTTPMethod(std::string method) { mMethod = std::move(method); }

    // Sets a field, replacing one of the same name (compared without case).
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    // The field's value, or empty text.
    std::string valueForHTTPHeaderField(const std::string& field) const;
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const {
        return mHeaders;
    }

    // The body: bytes, or a file read as it is sent. Setting one clears the
    // other.
    const std::string& HTTPBody() const { return mBody; }
    void setHTTPBody(std::string bytes);
    const std::filesystem::path& HTTPBodyFile() const { return mBodyFile; }
    void setHTTPBodyFile(std::filesystem::path path);

    // A credential sent at once, before any challenge, for a Basic
    // protection space its server has already challenged for: only while
    // the URL (a redirect's too) lies in the space's scheme, host and port.
    // A space of any other method is still answered by challenge.
    void setPreemptiveCredential(NSURLCredential credential, NSURLProtectionSpace space);
    void removePreemptiveCredential() { mPreemptive.reset(); }
    const std::optional<std::pair<NSURLCredential, NSURLProtectionSpace>>&
    preemptiveCredential() const {
        return mPreemptive;
    }

private:
    std::string mURL;
    double mTimeoutInterval;
    std::string mMethod = "GET";
    std::vector<std::pair<std::string, std::string>> mHeaders;
    std::string mBody;
    std::filesystem::path mBodyFile;
    std::optional<std::pair<NSURLCredential, NSURLProtectionSpace>> mPreemptive;
};
