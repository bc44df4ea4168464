// The head of an HTTP reply: the URL it answers, its status and its header
// fields (names compared without case).
#pragma once

#include <string>
#include <utility>
#include <vector>

class NSHTTPURLResponse {
public:
    NSHTTPURLResponse(std::string url, int statusCode,
                      std::vector<std::pair<std::string, std::string>> headers);

    const std::string& URL() const { return mURL; }
    int statusCode() const { return mStatusCode; }
    // The first field of that name, or empty text.
    std::string valueForHTTPHeaderField(const std::string& field) const;
    bool hasHTTPHeaderField(const std::string& field) const;
    const std::vector<std::pair<std::string, std::string>>& allHeaderFields() const {
        return mHeaders;
    }

private:
    std::string mURL;
    int mStatusCode;
    std::vector<std::pair<std::string, std::string>> mHeaders;
};
