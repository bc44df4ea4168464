// Requests and reply heads: plain values; header names compare without case.
#include <Foundation/NSURLRequest.h>
#include <Foundation/NSURLResponse.h>

#include <strings.h>

namespace {

// strcasecmp stops at the first NUL, so the size test keeps "Host" from matching a longer string
// that only begins with "Host" and a NUL.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

// The cache policy is unnamed and dropped: requests that differ only in it come out the same.
NSMutableURLRequest::NSMutableURLRequest(std::string url, NSURLRequestCachePolicy,
                                         double timeoutInterval)
    : mURL(std::move(url))
    , mTimeoutInterval(timeoutInterval) {}

// Setting "accept" after "Accept" changes the value in place and keeps the first spelling and
// position, so a name never gets a second entry here. An empty value is stored like any other; it
// does not remove the header.
void NSMutableURLRequest::setValueForHTTPHeaderField(const std::string& value,
                                                     const std::string& field) {
    for (auto& header : mHeaders) {
        if (SameName(header.first, field)) {
            header.second = value;
            return;
        }
    }
    mHeaders.emplace_back(field, value);
}

std::string NSMutableURLRequest::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& header : mHeaders) {
        if (SameName(header.first, field)) {
            return header.second;
        }
    }
    return {};
}

// The body is either bytes or a file: each of the two setters clears what the other stored, so the
// last call wins.
void NSMutableURLRequest::setHTTPBody(std::string bytes) {
    mBody = std::move(bytes);
    mBodyFile.clear();
}

void NSMutableURLRequest::setHTTPBodyFile(std::filesystem::path path) {
    mBodyFile = std::move(path);
    mBody.clear();
}

void NSMutableURLRequest::setPreemptiveCredential(NSURLCredential credential,
                                                  NSURLProtectionSpace space) {
    mPreemptive.emplace(std::move(credential), std::move(space));
}

NSHTTPURLResponse::NSHTTPURLResponse(std::string url, int statusCode,
                                     std::vector<std::pair<std::string, std::string>> headers)
    : mURL(std::move(url))
    , mStatusCode(statusCode)
    , mHeaders(std::move(headers)) {}

// The first match wins when a reply repeats a header. A missing header and one with an empty value
// both give an empty string; hasHTTPHeaderField tells them apart.
std::string NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& header : mHeaders) {
        if (SameName(header.first, field)) {
            return header.second;
        }
    }
    return {};
}

bool NSHTTPURLResponse::hasHTTPHeaderField(const std::string& field) const {
    for (const auto& header : mHeaders) {
        if (SameName(header.first, field)) {
            return true;
        }
    }
    return false;
}
