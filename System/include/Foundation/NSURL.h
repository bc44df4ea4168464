// A URL the loading system accepts: http or https with a host. Made from
// UTF-8 text; text that is no such URL gives nothing.
#pragma once

#include <optional>
#include <string>

class NSURL {
public:
    static std::optional<NSURL> URLWithString(const std::string& text);

    const std::string& absoluteString() const { return mText; }
    // "http" or "https".
    const std::string& scheme() const { return mScheme; }
    // Lower case, without brackets for an IPv6 address.
    const std::string& host() const { return mHost; }
    // The port, or the scheme's default port.
    int port() const { return mPort; }

private:
    NSURL() = default;

    std::string mText;
    std::string mScheme;
    std::string mHost;
    int mPort = 0;
};
